/*
 * Fills a database with reproducible made-up invoices. seedInvoices seeds one Mersenne Twister,
 * builds the payer names from it, and stores each payer not yet present. It then hands the same
 * generator to addInvoices, so the draws continue one sequence and a given seed and order repeat
 * the same rows. addInvoices fills an InvoiceRow per invoice through make, with the values laid
 * out in the order of data::kInvoiceRecord. Rows are written as one COPY stream when the store is
 * a server, and otherwise as one bound insert per row, all inside a single transaction that is
 * committed at the end.
 */
#include "seeding/seed_invoices.h"

#include "data/dbhouse.h"
#include "data/schema.h"
#include "invoice/amount_capitals.h"
#include "invoice/save_invoice.h"
#include "platform/dates.h"
#include "platform/numbers.h"
#include "reference/pinyin.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <random>

namespace seeding {
namespace {

constexpr std::array kPlaces = {u"广州", u"深圳", u"佛山", u"东莞", u"杭州", u"宁波", u"温州",
                                u"北京", u"天津", u"成都", u"重庆", u"武汉", u"长沙", u"南京",
                                u"苏州", u"厦门", u"福州", u"济南", u"青岛", u"郑州"};
constexpr std::array kWords = {u"恒信", u"华泰", u"宏达",   u"金源", u"鑫隆", u"永盛", u"天和",
                               u"瑞丰", u"嘉禾", u"新世纪", u"东方", u"长城", u"明珠", u"富民",
                               u"安康", u"百顺", u"兴业",   u"中联", u"海通", u"绿洲"};
constexpr std::array kTrades = {u"商贸", u"建材", u"餐饮", u"物流", u"电子", u"五金",
                                u"服装", u"印刷", u"装饰", u"科技", u"食品", u"家具"};
constexpr std::array kForms = {u"有限公司", u"有限责任公司", u"经营部", u"商行", u"门市部"};
constexpr std::array kItems = {u"办公用品", u"打印纸", u"维修费", u"运输费", u"餐费",
                               u"住宿费",   u"水泥",   u"钢材",   u"电缆",   u"油漆",
                               u"服务费",   u"咨询费", u"广告费", u"租金",   u"配件"};
constexpr std::array kUnits = {u"件", u"箱", u"吨", u"次", u"个", u"米"};
constexpr std::array kPrefixes = {"144011", "144012", "133021", "111015"};

// The pool must not be empty, since size() - 1 is the top index drawn; each entry is a UTF-16
// literal turned into a QString.
template <class Pool, class Random> QString pick(const Pool& pool, Random& random) {
    std::uniform_int_distribution<size_t> index(0, pool.size() - 1);
    return QString::fromUtf16(pool[index(random)]);
}

// Each name joins a place, a word, a trade and a form, drawn in that order. Once 400 names exist
// (20 places times 20 words), every further name gets its index appended; for example, the 401st
// name ends in "400".
std::vector<QString> makePayers(std::mt19937& random, int count) {
    std::vector<QString> payers;
    payers.reserve(static_cast<size_t>(count));
    while (static_cast<int>(payers.size()) < count) {
        QString name = pick(kPlaces, random) + pick(kWords, random) + pick(kTrades, random) +
                       pick(kForms, random);
        if (payers.size() >= kPlaces.size() * kWords.size())
            name += QString::number(payers.size()); // more payers than names: number them
        payers.push_back(name);
    }
    return payers;
}

// Where each column of the invoice record sits in a row of values.
constexpr size_t at(std::string_view column) {
    // The index is the pointer distance from the record's first column, so the name has to be a
    // column of the record.
    return static_cast<size_t>(data::invoiceColumn(column) - data::kInvoiceRecord.data());
}

// The parameters of the invoice insert, one per column of the record, made once.
const std::vector<QString>& columnParameters() {
    // Built on the first call and then shared by every row; parameter i belongs to record column
    // i, which is how bindInto pairs it with values_[i].
    static const std::vector<QString> parameters = [] {
        std::vector<QString> names;
        for (const data::InvoiceColumn& column : data::kInvoiceRecord)
            names.push_back(invoice::columnParameter(column.name));
        return names;
    }();
    return parameters;
}

// A row as the entry tab would store it: texts as typed, figures as numbers, capitals and
// initials derived; columns no seed fills stay empty (figures 0).
class InvoiceRow {
public:
    InvoiceRow() {
        for (size_t i = 0; i < data::kInvoiceRecord.size(); ++i) {
            values_[i] = data::kInvoiceRecord[i].kind == data::ColumnKind::Figure
                             ? QVariant(0.0)
                             : QVariant(QString());
        }
    }
    void set(std::string_view column, QVariant value) { values_[at(column)] = std::move(value); }
    // The values in the order of `columns` (each a column of the record).
    void valuesInto(const std::vector<size_t>& columns, std::vector<QVariant>& values) const {
        // The caller's buffer is filled in place and never resized, so it must already hold at
        // least columns.size() slots.
        for (size_t i = 0; i < columns.size(); ++i)
            values[i] = values_[columns[i]];
    }
    void bindInto(Bindings& bindings) const {
        const std::vector<QString>& names = columnParameters();
        // The same Bindings vector is reused across rows, and each call overwrites every pair.
        bindings.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            bindings[i] = {names[i], values_[i]};
    }

private:
    std::array<QVariant, data::kInvoiceRecord.size()> values_;
};

// Three years of 365 days each, 1095 in all, with no leap days counted.
constexpr int kDays = 3 * 365;

void addInvoices(Tdbhouse& house, const std::vector<QString>& payers, long long count,
                 unsigned seed, SeedOrder order, std::mt19937& random) {
    std::vector<QString> initials;
    for (const QString& payer : payers)
        initials.push_back(reference::PinyinInitials(payer));
    std::uniform_int_distribution<size_t> payerIndex(0, payers.size() - 1);
    std::uniform_int_distribution<int> day(0, kDays - 1);
    std::uniform_int_distribution<int> lines(1, 4);
    std::uniform_int_distribution<int> quantity(1, 50);
    std::uniform_int_distribution<int> cents(100, 99999);
    std::uniform_int_distribution<size_t> prefix(0, kPrefixes.size() - 1);
    const QDate last(2026, 12, 1);
    std::vector<QString> dates;
    // dates[0] is the newest day and dates[1094] the oldest; they are formatted once, so each row
    // only indexes into the vector.
    for (int d = 0; d < kDays; ++d)
        dates.push_back(platform::dateText(last.addDays(-d))); // newest first
    const QString payee = QStringLiteral("广州市恒达印务有限公司");
    const QString office = QStringLiteral("广州市税务局");
    const std::array clerks = {QStringLiteral("王芳"), QStringLiteral("李明")};
    const std::array methods = {QStringLiteral("转账"), QStringLiteral("现金")};
    const QString one = QStringLiteral("1");
    const QString trade = QStringLiteral("商业");
    // The n-th row.
    const auto make = [&](long long n, InvoiceRow& row) {
        // Prefix plus a ten-digit n + seed × 1000000. For example, seed 1 and n 5 give the prefix
        // followed by "0001000005", so two seeds never share a code while n stays below a million.
        const QString code =
            QString::fromLatin1(kPrefixes[prefix(random)]) +
            QStringLiteral("%1").arg(n + seed * 1000000ULL, 10, 10, QLatin1Char('0'));
        row.set("jdph", code);
        row.set("fpdm", code);
        row.set("jqbm", one);
        row.set("skdw", payee);
        row.set("swdjh", office);
        // Typed: the batch spreads evenly over the days, the oldest first.
        const long long when =
            order == SeedOrder::Typed ? kDays - 1 - n * kDays / count : day(random);
        row.set("kprq", dates[static_cast<size_t>(when)]);
        // Index 0 for every third row (n = 0, 3, 6, ...), 1 for all the others.
        row.set("sky", clerks[n % 3 == 0 ? 0 : 1]);
        // The name and its initials share one index, so the stored initials always belong to the
        // stored name.
        const size_t payer = payerIndex(random);
        row.set("fkdw", payers[payer]);
        row.set("fkdwpyzjh", initials[payer]);
        // Cents as integers, so that the total is exactly the sum of the printed amounts.
        long long totalCents = 0;
        const int used = lines(random);
        for (int line = 1; line <= used; ++line) {
            const std::string k = std::to_string(line);
            const int qty = quantity(random);
            const int price = cents(random);
            // For example, 3 × 1234 cents adds 3702 cents to the total, and the line amount is
            // stored as 37.02.
            totalCents += static_cast<long long>(qty) * price;
            row.set("pm" + k, pick(kItems, random));
            row.set("dw" + k, pick(kUnits, random));
            row.set("sl" + k, double(qty));
            row.set("dj" + k, price / 100.0);
            row.set("je" + k, double(qty) * price / 100.0);
        }
        // One text serves both the stored figure and the amount in capitals, so the words and the
        // number agree.
        const QString total = platform::numberText(totalCents / 100.0L);
        row.set("je", total.toDouble());
        row.set("jedx", invoice::AmountToCapitals(total));
        // Twenty digits, zero-padded; n = 2 gives 15838 with fifteen zeros in front.
        row.set("skm",
                QStringLiteral("%1").arg(n * 7919 % 100000000000LL, 20, 10, QLatin1Char('0')));
        // Eight digits that wrap after 99999999; n = 5 gives "00000005".
        const QString number = QStringLiteral("%1").arg(n % 100000000, 8, 10, QLatin1Char('0'));
        row.set("fphm", number);
        row.set("fphmr", number);
        row.set("fkfs", methods[n % 2]);
        row.set("hylb", trade);
    };
    if (house.store() == sql::Store::Server) {
        // A server takes many rows fastest as one COPY.
        std::vector<size_t> columns;
        // Each COPY column is mapped to its index in the record, so a name outside the record
        // throws before any row is sent.
        for (const QString& name : Tdbhouse::copyColumns(sql::kCopyInvoicesServer)) {
            const data::InvoiceColumn* column = data::invoiceColumn(name.toStdString());
            if (!column)
                throw std::logic_error("the invoices' COPY names a column the record lacks");
            columns.push_back(static_cast<size_t>(column - data::kInvoiceRecord.data()));
        }
        long long n = 0;
        // Called once per row: the callback fills one row and returns false once count rows have
        // been given, which ends the stream.
        house.copyRows(sql::kCopyInvoicesServer, [&](std::vector<QVariant>& values) {
            if (n == count)
                return false;
            InvoiceRow row;
            make(n++, row);
            row.valuesInto(columns, values);
            return true;
        });
        return;
    }
    Bindings bindings;
    // Without a server, there is one insert per row, reusing the same Bindings.
    for (long long n = 0; n < count; ++n) {
        InvoiceRow row;
        make(n, row);
        row.bindInto(bindings);
        house.execute(sql::kInsertInvoice, bindings);
    }
}

} // namespace

std::optional<SeedOrder> seedOrderNamed(const QString& name) {
    // Exact, case-sensitive names only; "Typed" gives nullopt.
    if (name == QLatin1String("typed"))
        return SeedOrder::Typed;
    if (name == QLatin1String("random"))
        return SeedOrder::Random;
    return std::nullopt;
}

void seedInvoices(Tdbhouse& house, long long count, unsigned seed, SeedOrder order) {
    std::mt19937 random(seed);
    // The 3000 names are drawn before any invoice, so the invoices' draws always start at the same
    // point in the sequence.
    const std::vector<QString> payers = makePayers(random, 3000);
    Tdbhouse::Transaction transaction(house);
    for (const QString& payer : payers) {
        // Payers already stored under the name are skipped, so a second seeding adds invoices but
        // no duplicate payers.
        if (house.count(sql::kCountPayersByName, {{QStringLiteral(":dwmc"), payer}}) != 0)
            continue; // seeded before
        house.execute(sql::kInsertPayerWithNumber,
                      {{QStringLiteral(":dwmc"), payer},
                       {QStringLiteral(":pyzjh"), reference::PinyinInitials(payer)},
                       {QStringLiteral(":bh"), QString()}});
    }
    // Many rows at once: the indexes are sorted afresh after them rather than kept in step.
    const bool many = count > house.count(sql::kInvoiceSpan);
    if (many)
        data::rebuildInvoiceIndexesAfter(
            house.democnn, [&] { addInvoices(house, payers, count, seed, order, random); });
    else
        addInvoices(house, payers, count, seed, order, random);
    // Reached only when every insert succeeded; an exception skips the commit.
    transaction.commit();
}

} // namespace seeding
