#include "invoices.h"

#include "data/paged_query_model.h"
#include "invoice/amount_capitals.h"
#include "platform/dates.h"
#include "platform/numbers.h"
#include "query/export_rows.h"
#include "query/invoice_query.h"
#include "reference/pinyin.h"
#include "seeding/seed_invoices.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// 广州华泰 is GZHT in pinyin initials, 深圳天和 SZTH.
struct QueryFixture {
    TestDatabase db;
    QueryFixture() {
        addInvoice(db.house, {"4401001", "2026-03-01", "广州华泰商行", "100"});
        addInvoice(db.house, {"4401002", "2026-03-02", "深圳天和有限公司", "20.5"});
        addInvoice(db.house, {"3344001", "2026-03-02", "广州华泰商行", "7"});
        addInvoice(db.house, {"4402001", "2026-04-10", "深圳天和有限公司", "1.25"});
        // A row without a machine-printed number is never listed.
        db.exec(QStringLiteral(
            "insert into sw_djb(jdph,kprq,fkdw,je) values(null,'2026-03-02','x',9)"));
    }

    // The machine-printed numbers found, in the grid's order, with the status numbers.
    std::tuple<QStringList, long long, double> find(const query::InvoiceFilter& filter) {
        const query::InvoiceQuery q = query::buildInvoiceQuery(filter);
        const query::InvoiceSummary s = query::runInvoiceQuery(db.house, q, db.house.qdjcx);
        QStringList codes;
        const int jdph = db.house.qdjcx.record().indexOf(QStringLiteral("jdph"));
        for (int r = 0; r < db.house.qdjcx.rowCount(); ++r)
            codes << db.house.qdjcx.value(r, jdph).toString();
        return {codes, s.count, s.total};
    }
};

TEST(InvoiceQuery, EveryCombinationOfFiltersBuildsItsLinesAndFindsItsRows) {
    // With no code, every invoice with a number, the pattern not matched against each.
    const QString head = QStringLiteral("select * from sw_djb where jdph is not null ");
    const QString codeHead = QStringLiteral("select * from sw_djb where jdph like :jdph ");
    const QString from = QStringLiteral(" and kprq>= :rq0 ");
    const QString to = QStringLiteral(" and kprq<= :rq1 ");
    const QString payer = QStringLiteral(" and (fkdw like :fkdw or fkdwpyzjh like :fkdwpyzjh )");
    const QString order = QStringLiteral(" order by jdph ");
    struct Case {
        query::InvoiceFilter filter;
        QStringList lines;
        QStringList codes;
        double total;
    };
    const std::vector<Case> cases = {
        {{}, {head, order}, {"3344001", "4401001", "4401002", "4402001"}, 128.75},
        {{"", "2026-03-02", "", ""}, {head, from, order}, {"3344001", "4401002", "4402001"}, 28.75},
        {{"", "", "2026-03-02", ""}, {head, to, order}, {"3344001", "4401001", "4401002"}, 127.5},
        {{"", "", "", "深圳"}, {head, payer, order}, {"4401002", "4402001"}, 21.75},
        {{"", "2026-03-02", "2026-03-02", ""},
         {head, from, to, order},
         {"3344001", "4401002"},
         27.5},
        {{"", "2026-03-01", "", "gzht"}, {head, from, payer, order}, {"3344001", "4401001"}, 107},
        {{"", "", "2026-03-01", "GZ"}, {head, to, payer, order}, {"4401001"}, 100},
        {{"44", "2026-03-01", "2026-03-31", "SZTH"},
         {codeHead, from, to, payer, order},
         {"4401002"},
         20.5},
        // A prefix, not a part: 44 does not find 3344001. Initials only from their beginning.
        {{"44", "", "", ""}, {codeHead, order}, {"4401001", "4401002", "4402001"}, 121.75},
        {{"", "", "", "HT"}, {head, payer, order}, {}, 0},
    };
    for (const Case& c : cases) {
        const QStringList fields{c.filter.code, c.filter.from, c.filter.to, c.filter.payer};
        SCOPED_TRACE(fields.join('|').toStdString());
        QueryFixture f;
        EXPECT_EQ(query::buildInvoiceQuery(c.filter).rowLines, c.lines);
        // The count and total in one statement over the same conditions.
        const QStringList summary = query::buildInvoiceQuery(c.filter).summaryLines;
        EXPECT_EQ(summary.first(),
                  QString(c.lines.first())
                      .replace("select * ", "select count(*) as expr1001, sum(je) as expr1002 "));
        EXPECT_EQ(summary.mid(1), c.lines.mid(1, c.lines.size() - 2));
        const auto [codes, count, sum] = f.find(c.filter);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(count, c.codes.size());
        EXPECT_DOUBLE_EQ(sum, c.total);
    }
}

// The grid shows a figure as the shortest decimal that reads back as it, never rounded to the
// view's six digits.
TEST(PagedQueryModel, FiguresAreShownWithEveryDigit) {
    QueryFixture f;
    addInvoice(f.db.house, {"5501001", "2026-03-05", "x", "39858.97"});
    const auto [codes, count, sum] = f.find({"55", "", "", ""});
    ASSERT_EQ(codes, QStringList{"5501001"});
    data::PagedQueryModel& model = f.db.house.qdjcx;
    const int je = model.record().indexOf(QStringLiteral("je"));
    // A text, so that the view shows it as it is rather than formatting a number its own way.
    const QVariant shown = model.data(model.index(0, je), Qt::DisplayRole);
    EXPECT_EQ(shown.typeId(), QMetaType::QString);
    EXPECT_EQ(shown.toString(), QStringLiteral("39858.97"));
    EXPECT_EQ(model.data(model.index(0, je), Qt::EditRole).toDouble(), 39858.97);
}

// A payer search is counted, summed and paged through the two payer indexes, each serving its
// half of the "or", never by a scan of the table; an invoice whose name and initials both match
// is found and summed once.
TEST(InvoiceQuery, APayerSearchIsServedByThePayerIndexesAndFindsEachInvoiceOnce) {
    QueryFixture f;
    addInvoice(f.db.house, {"5501001", "2026-03-05", "SZ商行", "3"});
    const query::InvoiceFilter filter{"", "2026-03-01", "", "sz"};
    const auto [codes, count, sum] = f.find(filter);
    EXPECT_EQ(codes, (QStringList{"4401002", "4402001", "5501001"}));
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(sum, 24.75);
    const query::InvoiceQuery q = query::buildInvoiceQuery(filter);
    for (const QString& statement : {q.summaryLines.join('\n'), q.pageKeys, q.pageKeysReversed}) {
        QStringList plan;
        for (const QVariantMap& row :
             f.db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + statement, q.bindings))
            plan << row[QStringLiteral("detail")].toString();
        const QString shown = plan.join(QStringLiteral(" | "));
        EXPECT_TRUE(
            shown.contains(QStringLiteral("INDEX sw_djb_fkdw (fkdw>? AND fkdw<?)")) &&
            shown.contains(QStringLiteral("INDEX sw_djb_fkdwpyzjh (fkdwpyzjh>? AND fkdwpyzjh<?)")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("SCAN TABLE"))) << shown.toStdString();
    }
}

TEST(InvoiceQuery, ADateThatCannotBeReadIsRefusedWithItsMessage) {
    for (const QString& bad : {QStringLiteral("2026-02-30"), QStringLiteral("昨天")}) {
        try {
            query::buildInvoiceQuery({"", bad, "", ""});
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("“%1”不是有效的日期").arg(bad));
        }
    }
}

// Seeding many rows builds the indexes afresh after them, a few more keeps them in step; either
// way the rows are what the entry tab would store and the payers are listed once.
TEST(SeedInvoices, RowsAreStoredAsTheEntryTabStoresThemAndTheIndexesStay) {
    TestDatabase db;
    seeding::seedInvoices(db.house, 400, 3);
    seeding::seedInvoices(db.house, 100, 4);
    const auto rows = db.rows(QStringLiteral("select * from sw_djb"));
    ASSERT_EQ(rows.size(), 500u);
    for (const QVariantMap& row : rows) {
        double lines = 0;
        for (const char* je : {"je1", "je2", "je3", "je4"})
            lines += row[QLatin1String(je)].toDouble();
        const double total = row[QStringLiteral("je")].toDouble();
        ASSERT_NEAR(total, lines, 0.005) << row[QStringLiteral("jdph")].toString().toStdString();
        EXPECT_EQ(row[QStringLiteral("jedx")].toString(),
                  invoice::AmountToCapitals(platform::numberText(total)));
        EXPECT_EQ(row[QStringLiteral("fkdwpyzjh")].toString(),
                  reference::PinyinInitials(row[QStringLiteral("fkdw")].toString()));
        EXPECT_TRUE(platform::readDate(row[QStringLiteral("kprq")].toString()).isValid());
    }
    EXPECT_EQ(db.rows(QStringLiteral("select dwmc from sw_dwmcb group by dwmc having count(*) > 1"))
                  .size(),
              0u);
    QStringList indexes;
    for (const QVariantMap& row : db.rows(QStringLiteral(
             "select name from sqlite_master where type = 'index' and tbl_name = 'sw_djb'")))
        indexes << row[QStringLiteral("name")].toString();
    indexes.sort();
    EXPECT_EQ(indexes, (QStringList{"sw_djb_fkdw", "sw_djb_fkdwpyzjh", "sw_djb_fpdm", "sw_djb_jdph",
                                    "sw_djb_kprq"}));
}

// Typed as a shop types them, the dates rise with the key over the whole three years; at random
// they do not.
TEST(SeedInvoices, TypedOrderGivesDatesRisingWithTheKey) {
    for (const auto order : {seeding::SeedOrder::Typed, seeding::SeedOrder::Random}) {
        TestDatabase db;
        seeding::seedInvoices(db.house, 300, 5, order);
        QStringList dates;
        for (const QVariantMap& row :
             db.rows(QStringLiteral("select kprq from sw_djb order by iid")))
            dates << row[QStringLiteral("kprq")].toString();
        ASSERT_EQ(dates.size(), 300);
        QStringList sorted = dates;
        sorted.sort();
        EXPECT_EQ(dates == sorted, order == seeding::SeedOrder::Typed);
        if (order == seeding::SeedOrder::Typed) {
            EXPECT_EQ(dates.front(), QStringLiteral("2023-12-03"));
            EXPECT_EQ(dates.back(), QStringLiteral("2026-11-28"));
        }
    }
    EXPECT_EQ(seeding::seedOrderNamed(QStringLiteral("typed")), seeding::SeedOrder::Typed);
    EXPECT_EQ(seeding::seedOrderNamed(QStringLiteral("Random")), std::nullopt);
}

// The grid reads pages from both ends of the result; whatever order it is asked in, row r is
// the r-th row of the whole ordered result, and only a bounded number of pages is kept.
TEST(PagedQueryModel, RowsReadInAnyOrderAreTheRowsOfTheOrderedResult) {
    TestDatabase db;
    seeding::seedInvoices(db.house, 1000, 7);
    const query::InvoiceQuery q = query::buildInvoiceQuery({"1440", "", "", ""});
    QStringList expected;
    {
        Tdbhouse::Rows rows = db.house.read(q.pageRows, q.bindings);
        while (rows.next())
            expected << rows.value(QStringLiteral("iid")).toString();
    }
    ASSERT_GT(expected.size(), 3 * data::PagedQueryModel::kPageRows);
    data::PagedQueryModel& model = db.house.qdjcx;
    const query::InvoiceSummary s = query::runInvoiceQuery(db.house, q, model);
    ASSERT_EQ(s.count, expected.size());
    const int iid = model.record().indexOf(QStringLiteral("iid"));
    std::vector<int> order;
    for (int r = model.rowCount() - 1; r >= 0; r -= 3)
        order.push_back(r);
    for (int r = 0; r < model.rowCount(); ++r)
        order.push_back(r);
    for (int r : order)
        ASSERT_EQ(model.value(r, iid).toString(), expected[r]) << "row " << r;
    EXPECT_LE(model.pagesHeld(), data::PagedQueryModel::kKeptPages);
    QStringList streamed;
    model.readRows(0, model.rowCount(), [&](const std::vector<QVariant>& v) {
        streamed << v[static_cast<size_t>(iid)].toString();
        return true;
    });
    EXPECT_EQ(streamed, expected);
    // Narrowing the search starts afresh.
    query::runInvoiceQuery(db.house, query::buildInvoiceQuery({"1440", "", "", "无此单位"}), model);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.pagesHeld(), 0);
}

// The export reads each field as the engine holds it; its sheet is, byte for byte, the sheet of
// the texts cellText() makes of the values the driver gives the grid: every column, seeded
// invoices and fields of every storage kind (whole and real numbers, nulls, texts that are not
// plain ASCII or not valid UTF-8, a byte-order mark, a blob).
TEST(ExportRows, TheSheetHoldsTheTextsOfTheDriversValues) {
    TestDatabase db;
    seeding::seedInvoices(db.house, 300, 5);
    db.exec(QStringLiteral(
        "insert into sw_djb(jdph,skdw,swdjh,sky,pm1,je,dj1,sl1,je1,skm) values "
        "('0001',cast(x'efbbbf41' as text),cast(x'e4b8ade6' as text),x'e4b8ad',"
        "cast(x'ff41' as text),1e20,1.5e-7,-0.0,0.1+0.2,''),"
        "('0002','广州华泰商行😀',null,'7',null,5,123456789012345678,-1234.565,1e-300,'007')"));
    data::PagedQueryModel& model = db.house.qdjcx;
    query::runInvoiceQuery(db.house, query::buildInvoiceQuery({}), model);
    ASSERT_EQ(model.rowCount(), 302);
    std::vector<query::ExportColumn> columns;
    std::vector<QString> titles;
    for (int c = 0; c < model.record().count(); ++c) {
        columns.push_back({c, model.record().fieldName(c)});
        titles.push_back(model.record().fieldName(c));
    }
    xls::TextSheet expected;
    expected.addTitles(titles);
    model.readRows(0, model.rowCount(), [&](const std::vector<QVariant>& values) {
        std::vector<std::optional<QString>> cells;
        for (const QVariant& value : values)
            cells.push_back(query::cellText(value));
        expected.addRow(cells);
        return true;
    });
    const auto workbook = query::exportWorkbook(model, columns, model.rowCount());
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->rows(), 303);
    EXPECT_TRUE(workbook->toXls() == expected.toXls());
}

// An export takes the first 65,535 rows of a larger result, in the grid's order.
TEST(ExportRows, StopsAtTheRowsASheetHoldsBelowItsTitles) {
    TestDatabase db;
    db.exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<65536) "
        "insert into sw_djb(jdph,je) select printf('%08d',i),i from n"));
    data::PagedQueryModel& model = db.house.qdjcx;
    query::runInvoiceQuery(db.house, query::buildInvoiceQuery({}), model);
    ASSERT_EQ(model.rowCount(), 65536);
    int last = 0;
    const auto workbook = query::exportWorkbook(
        model, {{model.record().indexOf(QStringLiteral("jdph")), QStringLiteral("号")}},
        model.rowCount(), [&](int done) {
            last = done;
            return true;
        });
    ASSERT_TRUE(workbook);
    EXPECT_EQ(last, 65535);
    const QByteArray file = workbook->toXls();
    EXPECT_TRUE(file.contains(QByteArray("00065535")));
    EXPECT_FALSE(file.contains(QByteArray("00065536")));
    // A cancelled export gives nothing.
    EXPECT_FALSE(
        query::exportWorkbook(model, {{0, QStringLiteral("号")}}, 2000, [](int) { return false; }));
}

} // namespace
