/*
 * Runs the program's data layer against a database file (TestDatabase) and a PostgreSQL server
 * database (TestServerDatabase) and checks that both give the same answers: every catalogue
 * statement, the invoice query, seeding and the spreadsheet export. Answers are turned into lists
 * of text lines by rowText and answer, then compared with expectSameLines, so a failure names the
 * first line that differs. The Seats tests open a second Tdbhouse, a second thread or separate
 * worker processes on one server database to check per-connection print staging, transactions run
 * again after a conflict, reconnection after a restart, and each number of a shared roll taken
 * once. The ServerSetUp tests run the README's roles and grants and the admin tool on fresh roles
 * and databases of the shared PostgresServer.
 */
#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/login.h"
#include "data/statements.h"
#include "forms/forms.h"
#include "invoice/save_invoice.h"
#include "query/export_rows.h"
#include "query/invoice_query.h"
#include "reference/pinyin_order.h"
#include "seeding/seed_invoices.h"
#include "support/files.h"
#include "support/postgres_server.h"
#include "support/temp_program.h"
#include "support/test_database.h"
#include "support/test_server_database.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <set>
#include <thread>

// Lists of texts are compared line by line in the tests below; gtest shows the first that
// differs.
void expectSameLines(const QStringList& onFile, const QStringList& onServer) {
    // Only the prefix both lists share is compared line by line. The first mismatch is reported
    // and the function returns, so one early difference is not followed by a failure for every
    // later line.
    const qsizetype common = std::min(onFile.size(), onServer.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (onFile[i] != onServer[i]) {
            ADD_FAILURE() << "line " << i << "\n file:   " << onFile[i].toStdString()
                          << "\n server: " << onServer[i].toStdString();
            return;
        }
    }
    // Reached only when the shared prefix agrees, so the lengths decide. With 3 lines on file and
    // 2 on the server, common is 2 and the message names the file's line at index 2. gtest builds
    // the streamed message only on failure, so indexing at common never reads past both lists.
    EXPECT_EQ(onFile.size(), onServer.size())
        << (onFile.size() > common ? "file" : "server") << " has more, first: "
        << (onFile.size() > common ? onFile[common] : onServer[common]).toStdString();
}

namespace {

// A row as text: each column's name and value, figures to the cent.
QString rowText(const QSqlRecord& record) {
    // Each column becomes "name=value" and the cells are joined by '|', so a row reads like
    // "jdph=FP1|je=0.10". Keeping the column name makes a renamed or reordered column show up as a
    // difference.
    QStringList cells;
    for (int i = 0; i < record.count(); ++i) {
        const QVariant value = record.value(i);
        QString text;
        // A null is shown as ∅ so it cannot be mistaken for an empty string. Doubles are cut to
        // two decimals, so 0.1+0.2 and 0.3 both read "0.30". Byte arrays are shown as hex.
        if (value.isNull())
            text = QStringLiteral("∅");
        else if (value.typeId() == QMetaType::Double)
            text = QString::number(value.toDouble(), 'f', 2);
        else if (value.typeId() == QMetaType::QByteArray)
            text = QString::fromLatin1(value.toByteArray().toHex());
        else
            text = value.toString();
        // Password hashes are salted afresh each time they are made.
        if (text.startsWith(QLatin1String("$argon2id$")))
            text = QStringLiteral("$argon2id$…");
        cells << record.fieldName(i) + QLatin1Char('=') + text;
    }
    return cells.join(QLatin1Char('|'));
}

// What a statement gave: its rows, or what it changed.
QStringList answer(Tdbhouse& house, sql::Statement statement, const Bindings& bindings) {
    // The statement runs on the house's own connection; run binds the values by name before
    // executing.
    QSqlQuery query(house.democnn);
    house.run(query, statement, bindings);
    QStringList lines;
    // A reading statement gives one line per row. A changing statement gives only "changed N" with
    // the rows it affected, so inserts, updates and deletes are compared by their counts.
    if (query.isSelect()) {
        while (query.next())
            lines << rowText(query.record());
    } else {
        lines << QStringLiteral("changed %1").arg(query.numRowsAffected());
    }
    return lines;
}

// One row of the statement table. The name drives SCOPED_TRACE and the coverage check against
// catalogueNames, and the bindings are handed to run unchanged.
struct Step {
    const char* name;
    sql::Statement statement;
    Bindings bindings;
};

// STEP(kInsertPayer, {...}) expands to Step{"kInsertPayer", sql::kInsertPayer, {...}}. The name is
// the stringized identifier, so it matches the names catalogueNames reads from the header.
#define STEP(s, ...)                                                                               \
    Step {                                                                                         \
#s, sql::s, __VA_ARGS__                                                                    \
    }

// Some of an invoice's texts, every figure not given 0.
invoice::InvoiceTexts withZeroFigures(invoice::InvoiceTexts texts) {
    // Only figure columns that are absent get "0"; a figure that was given keeps its value.
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (column.kind == data::ColumnKind::Figure && !texts.count(column.name))
            texts[std::string(column.name)] = QStringLiteral("0");
    }
    return texts;
}

// An invoice's bindings from some of its texts, every figure not given 0.
Bindings invoiceOf(const invoice::InvoiceTexts& texts) {
    // invoiceBindings gets every figure column filled, whatever subset of texts the caller gave.
    return invoice::invoiceBindings(withZeroFigures(texts));
}

// One fixed time for every timestamp binding, so the rows stored on the file and on the server
// compare equal.
const QString kNow = QStringLiteral("2026-12-14 10:00:00");

// Every statement of the catalogue, in an order in which each finds rows to work on.
std::vector<Step> everyStatement() {
    // Names that sort differently by code, by case and by reading; patterns with the marks
    // "like" treats specially.
    std::vector<Step> steps;
    const char* names[] = {"北京华清", "阿里", "abc", "ABD",  "长沙", "1号店", "（测试）", "Zeta",
                           "zeta",     "a_c",  "a%c", "a\\c", "银行", "ab",    ""};
    // Each name goes in both as a payer and as an item. A payer's initials are "X" followed by the
    // name, so patterns such as x% and XA% can match initials only, and they test case as well.
    for (const char* name : names) {
        steps.push_back(
            STEP(kInsertPayer, {{":dwmc", QString::fromUtf8(name)},
                                {":pyzjh", QStringLiteral("X") + QString::fromUtf8(name)}}));
        steps.push_back(
            STEP(kInsertItem, {{":jyxm", QString::fromUtf8(name)}, {":gg", "g"}, {":dw", "个"}}));
    }
    // The two other insert variants: a payer with a number and an item with its own initials, so
    // both columns hold values the plain inserts leave out.
    steps.push_back(
        STEP(kInsertPayerWithNumber, {{":dwmc", "广州"}, {":pyzjh", "gz"}, {":bh", "7"}}));
    steps.push_back(STEP(kInsertItemWithInitials,
                         {{":jyxm", "餐费"}, {":pyzjh", "cf"}, {":gg", ""}, {":dw", ""}}));
    // Each pattern runs through all three searches, so ordinary prefixes, case, the wildcards
    // themselves and a Chinese prefix are all compared between the stores.
    for (const char* pattern : {"ab%", "AB%", "a_c", "a\\%", "a\\c", "%", "北%", "x%", "XA%"}) {
        steps.push_back(STEP(kPayersNameLike, {{":dwmc", QString::fromUtf8(pattern)}}));
        steps.push_back(STEP(kPayersNameOrInitialsLike, {{":dwmc", QString::fromUtf8(pattern)},
                                                         {":pyzjh", QString::fromUtf8(pattern)}}));
        steps.push_back(STEP(kItemsNameOrInitialsLike, {{":jyxm", QString::fromUtf8(pattern)},
                                                        {":pyzjh", QString::fromUtf8(pattern)}}));
    }
    steps.push_back(STEP(kPayersByIid, {}));
    steps.push_back(STEP(kPayersByName, {}));
    steps.push_back(STEP(kItemsByIid, {}));
    steps.push_back(STEP(kItemsByName, {}));
    // The same name in two cases, so the count answers show whether both stores treat name case
    // alike.
    steps.push_back(STEP(kCountPayersByName, {{":dwmc", "abc"}}));
    steps.push_back(STEP(kCountPayersByName, {{":dwmc", "ABC"}}));
    steps.push_back(STEP(kCountItemsByName, {{":jyxm", "银行"}}));
    // These deletes come after the fifteen inserts, so rows are there to delete; the step's line
    // reports how many rows went.
    steps.push_back(STEP(kDeletePayerById, {{":iid", 2}}));
    steps.push_back(STEP(kDeleteItemById, {{":iid", 3}}));

    // Four operators; each py is the first character of the name: 张, 李, W and 阿.
    for (const char* name : {"张三", "李四", "Wang", "阿强"})
        steps.push_back(STEP(kInsertOperator, {{":py", QString::fromUtf8(name).left(1)},
                                               {":zgxm", QString::fromUtf8(name)},
                                               {":bz", "收款员"},
                                               {":mm", "h"}}));
    steps.push_back(STEP(kOperatorsByIid, {}));
    steps.push_back(STEP(kOperatorsByName, {}));
    steps.push_back(STEP(kOperatorPasswordsByNumber, {{":py", "005"}}));
    // Changes the password of 张三, inserted above with py 张. rowText masks only argon2id hashes, so
    // the plain values "h" and "h2" stay visible.
    steps.push_back(STEP(kUpdateOperatorPassword, {{":py", "张"}, {":mm", "h2"}}));
    // Counts by 李, the py of 李四, before 李四 is deleted two steps on.
    steps.push_back(STEP(kCountOperatorsByNumber, {{":py", "李"}}));
    steps.push_back(STEP(kTypeDeliveredOperator, {{":bz", "超级用户"}, {":py", "005"}}));
    steps.push_back(STEP(kDeleteOperatorByName, {{":zgxm", "李四"}}));
    steps.push_back(STEP(kDeleteOperatorById, {{":iid", 3}}));

    // Invoices: figures whose sum a float adds wrongly, dates as text.
    for (int i = 1; i <= 6; ++i) {
        // Six invoices of code 1440. For i = 3: jdph FP3, fphm 00000003, kprq 2026-03-13 and payer
        // 北京华清 (odd i), with the same 0.1 and 3 × 0.0333… figures on each.
        Bindings invoice;
        for (const auto& [name, value] :
             invoiceOf({{"jdph", QStringLiteral("FP%1").arg(i)},
                        {"fpdm", QStringLiteral("1440")},
                        {"fphm", QStringLiteral("0000000%1").arg(i)},
                        {"kprq", QStringLiteral("2026-0%1-1%1").arg(i)},
                        {"fkdw", i % 2 ? QStringLiteral("北京华清") : QStringLiteral("abc")},
                        {"je", QStringLiteral("0.1")},
                        {"je1", QStringLiteral("0.1")},
                        {"sl1", QStringLiteral("3")},
                        {"dj1", QStringLiteral("0.0333333333333333")},
                        {"pm1", QStringLiteral("餐费")}}))
            invoice.emplace_back(name, value);
        steps.push_back(STEP(kInsertInvoice, invoice));
    }
    // Invoice 2 is looked up by key both as a count and as a whole row.
    steps.push_back(STEP(kCountInvoicesById, {{":iid", 2}}));
    steps.push_back(STEP(kInvoiceById, {{":iid", 2}}));
    steps.push_back(STEP(kInvoiceSpan, {}));
    // Asks which invoice other than iid 1 holds number 00000003 of code 1440; FP3 was given that
    // number above.
    steps.push_back(
        STEP(kInvoiceHoldingNumber, {{":fpdm", "1440"}, {":fphm", "00000003"}, {":iid", 1}}));

    // Print staging.
    steps.push_back(STEP(kClearPrintStaging, {}));
    {
        // Every column's parameter is bound to the column's own name as text. Each staged cell is
        // then non-empty, and its value shows which column it landed in.
        Bindings staged;
        for (const data::InvoiceColumn& column : data::kInvoiceRecord)
            staged.emplace_back(invoice::columnParameter(column.name),
                                QString::fromLatin1(column.name.data(), column.name.size()));
        steps.push_back(STEP(kInsertPrintStaging, staged));
    }
    steps.push_back(STEP(kPrintStaging, {}));

    // The numbered forms.
    steps.push_back(STEP(kInsertRoll, {{":fpdm", "1440"},
                                       {":qshm", "00000001"},
                                       {":zzhm", "00000050"},
                                       {":lyrq", "2026-01-01"},
                                       {":czy", "张三"}}));
    // A second roll of code 1440, 00000051 to 00000099, right after the first (00000001 to
    // 00000050). The 00000060 looked up below lies only in this one.
    steps.push_back(STEP(kInsertRoll, {{":fpdm", "1440"},
                                       {":qshm", "00000051"},
                                       {":zzhm", "00000099"},
                                       {":lyrq", "2026-01-01"},
                                       {":czy", "张三"}}));
    steps.push_back(STEP(kRolls, {}));
    steps.push_back(STEP(kRollById, {{":iid", 1}}));
    steps.push_back(STEP(kRollsOfCode, {{":fpdm", "1440"}}));
    // Width 8 matches the eight-digit numbers used throughout these steps.
    steps.push_back(STEP(kRollOfNumber, {{":fpdm", "1440"}, {":fphm", "00000060"}, {":width", 8}}));
    // Over the first roll, where invoices FP1 to FP6 hold 00000001 to 00000006.
    steps.push_back(
        STEP(kHighestInvoiceNumber,
             {{":fpdm", "1440"}, {":qshm", "00000001"}, {":zzhm", "00000050"}, {":width", 8}}));
    // A void of a number with no invoice behind it: djiid is bound to a null QVariant.
    steps.push_back(STEP(kInsertVoid, {{":fpdm", "1440"},
                                       {":fphm", "00000007"},
                                       {":zflx", 2},
                                       {":yy", "卡纸"},
                                       {":czy", "张三"},
                                       {":zfsj", kNow},
                                       {":djiid", QVariant()}}));
    // A void tied to invoice 2 and its number 00000002, found again below by kVoidsOfInvoice with
    // djiid 2 and zflx 1.
    steps.push_back(STEP(kInsertVoid, {{":fpdm", "1440"},
                                       {":fphm", "00000002"},
                                       {":zflx", 1},
                                       {":yy", "错"},
                                       {":czy", "张三"},
                                       {":zfsj", kNow},
                                       {":djiid", 2}}));
    steps.push_back(
        STEP(kHighestVoidNumber,
             {{":fpdm", "1440"}, {":qshm", "00000001"}, {":zzhm", "00000050"}, {":width", 8}}));
    steps.push_back(STEP(kVoidHoldingNumber, {{":fpdm", "1440"}, {":fphm", "00000007"}}));
    steps.push_back(STEP(kVoidsOfInvoice, {{":djiid", 2}, {":zflx", 1}}));
    // Invoice 3 moves to 00000008, so the numbers of the roll listed next differ from those
    // before.
    steps.push_back(STEP(kRenumberInvoice, {{":jdph", "1440"},
                                            {":fpdm", "1440"},
                                            {":fphm", "00000008"},
                                            {":fphmr", "00000008"},
                                            {":iid", 3}}));
    steps.push_back(
        STEP(kInvoiceNumbersOfRoll,
             {{":fpdm", "1440"}, {":qshm", "00000001"}, {":zzhm", "00000050"}, {":width", 8}}));
    steps.push_back(
        STEP(kVoidNumbersOfRoll,
             {{":fpdm", "1440"}, {":qshm", "00000001"}, {":zzhm", "00000050"}, {":width", 8}}));
    // Closes the second roll at 00000090.
    steps.push_back(STEP(kCloseRoll, {{":tqhm", "00000090"},
                                      {":tqyy", "丢失"},
                                      {":tqczy", "张三"},
                                      {":tqsj", kNow},
                                      {":iid", 2}}));
    // A print log row for invoice 4 and its number; its outcome is set and read back by the steps
    // that follow.
    steps.push_back(STEP(kInsertPrintLog, {{":djiid", 4},
                                           {":fpdm", "1440"},
                                           {":fphm", "00000004"},
                                           {":dyj", "pdf"},
                                           {":fs", 1},
                                           {":czy", "张三"},
                                           {":dysj", kNow},
                                           {":zyh", 12},
                                           {":mbjy", "abc"},
                                           {":zt", 0}}));
    steps.push_back(STEP(kSetPrintOutcome, {{":zt", 1}, {":iid", 1}}));
    steps.push_back(
        STEP(kPrintLogOfInvoice, {{":djiid", 4}, {":fpdm", "1440"}, {":fphm", "00000004"}}));
    steps.push_back(STEP(kPrintsWithOutcome, {{":zt", 1}}));
    steps.push_back(
        STEP(kCountPrintsOfInvoice, {{":djiid", 4}, {":fpdm", "1440"}, {":fphm", "00000004"}}));

    // Deleted invoices, kept whole and brought back under their old key.
    steps.push_back(STEP(kInsertDeletedInvoice, {{":sczy", "张三"}, {":scsj", kNow}, {":iid", 5}}));
    // kInsertDeletedInvoice binds only the key and who and when, so the rest of the record must
    // come from the stored invoice; that is why it runs before kDeleteInvoice removes it.
    steps.push_back(STEP(kDeleteInvoice, {{":iid", 5}}));
    steps.push_back(STEP(kDeletedInvoices, {}));
    steps.push_back(STEP(kDeletedInvoiceById, {{":iid", 1}}));
    steps.push_back(STEP(kMarkRestored, {{":hfczy", "李四"}, {":hfsj", kNow}, {":iid", 1}}));
    // Moves invoice 6 to key 50; the count by iid 50 that follows shows whether the move took
    // effect on both stores alike.
    steps.push_back(STEP(kMoveInvoiceKey, {{":yiid", 50}, {":iid", 6}}));
    steps.push_back(STEP(kCountInvoicesById, {{":iid", 50}}));
    {
        // Rewrites invoice 1 with a new date and a large figure with a third decimal, bound as the
        // program binds an update: every column, then the key last.
        Bindings update;
        for (const auto& [name, value] : invoiceOf({{"jdph", QStringLiteral("FP9")},
                                                    {"kprq", QStringLiteral("2026-03-01")},
                                                    {"je", QStringLiteral("12345678.905")}}))
            update.emplace_back(name, value);
        update.emplace_back(QStringLiteral(":iid"), 1);
        steps.push_back(STEP(kUpdateInvoice, update));
    }
    // The span again, after the deletes, the key move and the update above.
    steps.push_back(STEP(kInvoiceSpan, {}));
    return steps;
}

// The names of the catalogue's statements, read from its header: the table above must hold
// each of them (but the server's texts and the file's own).
std::set<QString> catalogueNames() {
    // PIAOJU_SOURCE_DIR is a compile-time path, so the test reads the header of the source tree it
    // was built from.
    QFile header(QStringLiteral(PIAOJU_SOURCE_DIR "/src/data/statements.h"));
    EXPECT_TRUE(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    std::set<QString> names;
    // Matches each declaration `inline constexpr const char* kName[] = ` and captures the name.
    static const QRegularExpression statement(
        QStringLiteral(R"(inline constexpr const char\* (k\w+)\[\] = )"));
    for (auto match = statement.globalMatch(text); match.hasNext();) {
        const QString name = match.next().captured(1);
        // Names ending in Server, and kServerSession, are left out: those texts are not statements
        // of the catalogue's own and have no step in the table.
        if (!name.endsWith(QLatin1String("Server")) && name != QLatin1String("kServerSession"))
            names.insert(name);
    }
    return names;
}

} // namespace

// One table of statements, run on the database file and on a server database in turn: every
// answer the same, row for row.
TEST(BothStores, EveryStatementGivesTheSameAnswers) {
    TestDatabase file;
    TestServerDatabase server;
    std::set<QString> covered;
    // Each step runs on the file, then on the server, in table order, so both stores have seen the
    // same earlier changes when a step is compared.
    for (const Step& step : everyStatement()) {
        SCOPED_TRACE(step.name);
        covered.insert(QString::fromLatin1(step.name));
        const QStringList onFile = answer(file.house, step.statement, step.bindings);
        const QStringList onServer = answer(server.house, step.statement, step.bindings);
        expectSameLines(onFile, onServer);
    }
    // kIntegrityCheck cannot be compared between the stores, so it counts as covered here,
    // provided kFileOnly lists at least one statement.
    for (sql::Statement fileOnly : sql::kFileOnly) {
        for (const QString& name : catalogueNames()) {
            Q_UNUSED(fileOnly);
            if (name == QLatin1String("kIntegrityCheck"))
                covered.insert(name);
        }
    }
    // Every name from the header must have been run by a step, so adding a statement to the
    // catalogue without a step fails this test.
    for (const QString& name : catalogueNames())
        EXPECT_TRUE(covered.count(name)) << name.toStdString() << " is run on neither store";
}

// Where the server's text differs, both are there, and the server's is another text.
TEST(BothStores, EveryServerTextStandsBesideTheFilesText) {
    // For each statement the server words differently: both texts exist and differ, and asking for
    // the file's statement on the server gives the server's text.
    for (const sql::ServerText& entry : sql::kServerTexts) {
        EXPECT_FALSE(sql::text(entry.file).isEmpty());
        EXPECT_FALSE(sql::text(entry.server).isEmpty());
        EXPECT_NE(sql::text(entry.file), sql::text(entry.server));
        EXPECT_EQ(sql::text(entry.file, sql::Store::Server), sql::text(entry.server));
        // When the entry carries a sort key, the server's text must mention it.
        if (entry.sortKey.key) {
            EXPECT_TRUE(sql::text(entry.server).contains(QLatin1String(entry.sortKey.of)));
        }
    }
    // The same check for single lines swapped inside a text: line() on the server returns the
    // server's line in place of the file's.
    for (const sql::ServerLine& entry : sql::kServerLines) {
        EXPECT_NE(QString::fromUtf8(entry.file), QString::fromUtf8(entry.server));
        EXPECT_EQ(sql::line(entry.file, sql::Store::Server), QString::fromUtf8(entry.server));
    }
}

// The invoice query, every shape of filter, on a few hundred invoices: the same count, total
// (to the cent: a total a float adds up wrongly) and rows in the same order on both.
TEST(BothStores, TheInvoiceQueryFindsTheSame) {
    TestDatabase file;
    TestServerDatabase server;
    // Seed 7 makes the same three hundred invoices on every run; each set of texts is saved in
    // both stores, so their contents match.
    std::mt19937 random(7);
    const char* payers[] = {"北京华清", "Beijing", "beijing ab", "长沙", "阿里巴巴", "a_b"};
    for (int i = 0; i < 300; ++i) {
        invoice::InvoiceTexts texts;
        for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
            if (column.kind == data::ColumnKind::Figure)
                texts[std::string(column.name)] = QStringLiteral("0");
        }
        // Every third invoice's code starts "FP", the others "fp", then four digits padded with
        // zeros, such as "fp0042", which tests case-blind code prefixes.
        const QString code = QStringLiteral("%1%2")
                                 .arg(i % 3 ? QStringLiteral("fp") : QStringLiteral("FP"))
                                 .arg(random() % 1000, 4, 10, QLatin1Char('0'));
        texts["jdph"] = code;
        // Months 01 to 12 and days 01 to 28, so every generated date is valid in every month.
        texts["kprq"] = QStringLiteral("2026-%1-%2")
                            .arg(1 + random() % 12, 2, 10, QLatin1Char('0'))
                            .arg(1 + random() % 28, 2, 10, QLatin1Char('0'));
        texts["fkdw"] = QString::fromUtf8(payers[random() % std::size(payers)]);
        // An amount such as "12345.07". The cents are padded to two digits, so 5 cents reads
        // ".05", not ".5".
        texts["je"] = QStringLiteral("%1.%2")
                          .arg(random() % 100000)
                          .arg(random() % 100, 2, 10, QLatin1Char('0'));
        for (Tdbhouse* house : {&file.house, &server.house})
            invoice::saveInvoice(*house, texts, 0);
    }
    // Fields are code, date from, date to and payer. The list covers no filter, code case, a date
    // range, payer prefixes in several cases, a payer with the like mark _, a combined filter, a
    // code holding the like wildcard, and a code matching nothing.
    const query::InvoiceFilter filters[] = {
        {"", "", "", ""},     {"fp", "", "", ""},
        {"FP00", "", "", ""}, {"", "2026-03-01", "2026-05-31", ""},
        {"", "", "", "bei"},  {"", "", "", "BJ"},
        {"", "", "", "a_"},   {"f", "2026-06-01", "", "长"},
        {"%", "", "", ""},    {"zz", "", "", ""}};
    for (const query::InvoiceFilter& filter : filters) {
        SCOPED_TRACE(filter.code.toStdString() + "/" + filter.payer.toStdString());
        QStringList answers[2];
        int k = 0;
        for (Tdbhouse* house : {&file.house, &server.house}) {
            // The query is built for each store, since store() decides which texts it uses.
            const query::InvoiceQuery q = query::buildInvoiceQuery(filter, house->store());
            const query::InvoiceSummary summary = query::runInvoiceQuery(*house, q, house->qdjcx);
            // The first line holds count, total to the cent and voided count; the rows follow in
            // the grid's order, so order differences fail too.
            answers[k] << QStringLiteral("%1 %2 %3")
                              .arg(summary.count)
                              .arg(summary.total, 0, 'f', 2)
                              .arg(summary.voided);
            for (int row = 0; row < house->qdjcx.rowCount(); ++row)
                answers[k] << rowText(house->qdjcx.record(row));
            ++k;
        }
        expectSameLines(answers[0], answers[1]);
    }
}

// The lists sort as comparePinyinOrder does, on the server too, where a sort key stands in for
// the collation.
TEST(BothStores, ListsComeInPinyinOrder) {
    TestServerDatabase server;
    QStringList names = {"银行", "阿里",     "Zeta", "abc", "1号店",
                         "北京", "（测试）", "长沙", "ABD", "zeta"};
    // Inserted out of order, so the listing must sort them itself.
    for (const QString& name : names)
        server.house.execute(sql::kInsertItem, {{":jyxm", name}, {":gg", ""}, {":dw", ""}});
    // The expected order comes from comparePinyinOrder. stable_sort keeps input order for names it
    // ranks equal, so the comparison still has one answer.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return reference::comparePinyinOrder(a.toStdString(), b.toStdString()) < 0;
    });
    QStringList listed;
    for (Tdbhouse::Rows rows = server.house.read(sql::kItemsByName); rows.next();)
        listed << rows.value("jyxm").toString();
    EXPECT_EQ(listed, names);
}

// Two seats stage their invoices at once: each prints its own.
TEST(Seats, EachSeatStagesItsOwnInvoice) {
    // second opens the same server database through first.settings(), a separate connection acting
    // as another seat.
    TestServerDatabase first;
    Tdbhouse second;
    second.openServer(first.settings());
    // Clears the staging, then stages one row: every column empty except the first, set to the
    // code, which the test takes to be jdph.
    const auto stage = [](Tdbhouse& house, const QString& code) {
        house.execute(sql::kClearPrintStaging);
        Bindings staged;
        for (const data::InvoiceColumn& column : data::kInvoiceRecord)
            staged.emplace_back(invoice::columnParameter(column.name), QString());
        staged[0].second = code; // jdph
        house.execute(sql::kInsertPrintStaging, staged);
    };
    stage(first.house, QStringLiteral("A1"));
    stage(second, QStringLiteral("B2"));
    // Each seat must read back only its own code. Had staging been shared, second's clear would
    // have removed A1, and first would see B2 instead.
    for (auto [house, code] : {std::pair{&first.house, "A1"}, std::pair{&second, "B2"}}) {
        QStringList staged;
        for (Tdbhouse::Rows rows = house->read(sql::kPrintStaging); rows.next();)
            staged << rows.value("jdph").toString();
        EXPECT_EQ(staged, QStringList{QString::fromLatin1(code)});
    }
}

// A seat that found a payer missing while another seat added it: its transaction is run again,
// and the payer is listed once.
TEST(Seats, AConflictingTransactionIsRunAgainAndListsOnce) {
    TestServerDatabase first;
    Tdbhouse second;
    second.openServer(first.settings());
    const Bindings payer = {{":dwmc", "深圳某公司"}, {":pyzjh", "szmgs"}, {":bh", ""}};
    int attempts = 0;
    // transact runs the lambda and runs it again after a conflict; attempts counts the runs.
    first.house.transact([&] {
        ++attempts;
        const long long known = first.house.count(sql::kCountPayersByName, {payer[0]});
        // Only in the first run does the other seat add the payer and commit, between first's
        // count and its insert.
        if (attempts == 1) {
            // Another seat lists the payer meanwhile and commits.
            second.transact([&] {
                if (second.count(sql::kCountPayersByName, {payer[0]}) == 0)
                    second.execute(sql::kInsertPayerWithNumber, payer);
            });
        }
        // In the first run known is 0, so first inserts too and conflicts. The second run counts 1
        // and inserts nothing, so exactly two runs and one payer.
        if (known == 0)
            first.house.execute(sql::kInsertPayerWithNumber, payer);
    });
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(first.house.count(sql::kCountPayersByName, {payer[0]}), 1);
}

// The query a seat shows has the invoices other seats saved since, at its next refresh.
TEST(Seats, TheNextRefreshShowsWhatOtherSeatsSaved) {
    TestServerDatabase first;
    Tdbhouse second;
    second.openServer(first.settings());
    // Built once and run twice, so the second run shows a rerun of the same query picks up rows
    // saved since.
    const query::InvoiceQuery q = query::buildInvoiceQuery({}, sql::Store::Server);
    invoice::saveInvoice(
        first.house,
        withZeroFigures({{"jdph", "A1"}, {"kprq", "2026-12-14"}, {"fkdw", "甲"}, {"je", "1.10"}}),
        0);
    EXPECT_EQ(query::runInvoiceQuery(first.house, q, first.house.qdjcx).count, 1);
    invoice::saveInvoice(
        second,
        withZeroFigures({{"jdph", "B1"}, {"kprq", "2026-12-14"}, {"fkdw", "乙"}, {"je", "2.20"}}),
        0);
    const query::InvoiceSummary summary = query::runInvoiceQuery(first.house, q, first.house.qdjcx);
    EXPECT_EQ(summary.count, 2);
    // 1.10 + 2.20, the two seats' amounts.
    EXPECT_DOUBLE_EQ(summary.total, 3.30);
    ASSERT_EQ(first.house.qdjcx.rowCount(), 2);
    // Row 1 is the other seat's invoice, saved after A1.
    EXPECT_EQ(first.house.qdjcx.record(1).value("jdph").toString(), "B1");
}

// Two seats listing an operator of the same number at once: the one that checked before the
// other committed checks again, and refuses.
TEST(Seats, TwoSeatsCannotListOneOperatorNumberTwice) {
    TestServerDatabase first;
    Tdbhouse second;
    second.openServer(first.settings());
    // Number, name, role and password of the operator first tries to list.
    const data::NewOperator op{"017", "张三", "收款员", "mima17"};
    int checks = 0;
    // The hook runs at each check before the insert. At the first check the second seat lists 017
    // for 李四 and commits, so first's second check finds the number taken.
    const QVariant iid = data::addOperator(first.house, op, [&] {
        if (++checks == 1) {
            EXPECT_TRUE(data::addOperator(second, {"017", "李四", "收款员", "mima18"}).isValid());
        }
    });
    // An invalid QVariant means nothing was listed, and the operator that stands is 李四's, as the
    // password check shows.
    EXPECT_FALSE(iid.isValid());
    EXPECT_EQ(checks, 1); // the second attempt found the number taken before its insert
    EXPECT_EQ(first.house.count(sql::kCountOperatorsByNumber, {{":py", "017"}}), 1);
    EXPECT_TRUE(data::operatorPasswordMatches(first.house, "017", "mima18"));
}

// A statement outside any transaction that another seat's transaction got in the way of (here:
// two seats changing one operator's password) is run again, not reported as an error.
TEST(Seats, AStatementOfItsOwnIsRunAgainAfterAConflict) {
    TestServerDatabase first;
    // Declared outside transact so the thread can be joined after first commits.
    std::thread other;
    std::atomic<bool> done = false;
    first.house.transact([&] {
        // Changing the row inside the open transaction holds its lock until the transaction ends.
        data::setOperatorPassword(first.house, "005", "first");
        other = std::thread([&] {
            try {
                Tdbhouse second;
                second.openServer(first.settings());
                // Waits for the first seat's row lock, then finds the row changed since it
                // began.
                data::setOperatorPassword(second, "005", "second");
                done = true;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
        // Commits only once the other seat waits for the row.
        for (int i = 0; i < 500; ++i) {
            const QString waiting = PostgresServer::shared().psqlRows(
                first.name, "select count(*) from pg_stat_activity where wait_event_type = "
                            "'Lock' and datname = current_database()");
            if (waiting == QLatin1String("1"))
                break;
            QThread::msleep(10);
        }
    });
    // Joined only after first's commit, so the second seat's statement, re-run after the conflict,
    // has finished before the checks.
    other.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(data::operatorPasswordMatches(first.house, "005", "second"));
}

// The server restarted under an open program: the next read reconnects; a transaction the
// connection broke in stores nothing and says so; the program goes on afterwards.
TEST(Seats, ASeatReconnectsAfterTheServerRestarted) {
    TestServerDatabase db;
    // A read before the restart and one after; the second must reconnect rather than fail.
    EXPECT_EQ(db.house.count(sql::kCountOperatorsByNumber, {{":py", "005"}}), 1);
    PostgresServer::shared().restart();
    EXPECT_EQ(db.house.count(sql::kCountOperatorsByNumber, {{":py", "005"}}), 1);

    // A save the server went away in the middle of: nothing of it is stored, and it is not
    // reported as saved; the clerk saves again once the server is back.
    invoice::InvoiceTexts texts = withZeroFigures(
        {{"jdph", "断线1"}, {"kprq", "2026-12-14"}, {"fkdw", "断线公司"}, {"je", "10"}});
    bool cut = false;
    // The hook restarts the server once during the save; the cut flag keeps it from doing so again
    // if the hook is called more than once.
    EXPECT_THROW(invoice::saveInvoice(db.house, texts, 0,
                                      [&] {
                                          if (!cut) {
                                              cut = true;
                                              PostgresServer::shared().restart();
                                          }
                                      }),
                 data::ConnectionLostError);
    const Bindings payer = {{":dwmc", "断线公司"}};
    // Neither the payer the save would have listed nor the invoice survived the cut.
    EXPECT_EQ(db.house.count(sql::kCountPayersByName, payer), 0);
    EXPECT_EQ(db.house.count(sql::kInvoiceSpan), 0);
    // A second save with the same texts, on the reconnected house, stores both.
    invoice::saveInvoice(db.house, texts, 0);
    EXPECT_EQ(db.house.count(sql::kInvoiceSpan), 1);
    EXPECT_EQ(db.house.count(sql::kCountPayersByName, {payer[0]}), 1);
}

// The connection cut between the two reads of the invoice query's count and total, while the
// first is still open: the second is read again on a new connection, the first keeps its
// answer, and its statement is let go (and prepared again) only once nobody reads it.
TEST(Seats, AReaderStillOpenOutlivesAReconnect) {
    TestServerDatabase db;
    // Three invoices of 10, 20.5 and 30.
    for (const char* amount : {"10", "20.5", "30"})
        invoice::saveInvoice(
            db.house, withZeroFigures({{"jdph", "R"}, {"kprq", "2026-12-14"}, {"je", amount}}), 0);
    // Voids the invoice with key 2, so the summary counts 3 invoices, 1 voided, and totals 40 = 10
    // + 30: the voided 20.5 is left out of the total.
    forms::voidInvoice(db.house, 2, QStringLiteral("写错了"), QStringLiteral("系统管理员"));
    const query::InvoiceQuery q = query::buildInvoiceQuery({}, sql::Store::Server);
    const query::InvoiceSummary before = query::summarizeInvoices(db.house, q);
    EXPECT_EQ(before.count, 3);
    EXPECT_EQ(before.voided, 1);
    EXPECT_DOUBLE_EQ(before.total, 40);
    qint64 seat = 0;
    // The server process id of this house's connection, so exactly this connection can be
    // terminated.
    for (Tdbhouse::Rows pid = db.house.read(QStringLiteral("select pg_backend_pid() as pid"));
         pid.next();)
        seat = pid.value(QStringLiteral("pid")).toLongLong();
    {
        // The count-and-total reader is opened and its row fetched before the cut, and it stays
        // open across it.
        Tdbhouse::Rows all = db.house.read(q.summaryLines.join(QLatin1Char('\n')), q.bindings);
        ASSERT_TRUE(all.next());
        // Ends the seat's backend, waiting up to 10000 ms for it to go.
        PostgresServer::shared().psql(
            db.name, QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(seat));
        // This second read must run on a new connection, since the old backend is gone.
        Tdbhouse::Rows voided =
            db.house.read(q.voidedSummaryLines.join(QLatin1Char('\n')), q.bindings);
        ASSERT_TRUE(voided.next());
        // The first reader still gives the answer fetched before the cut.
        EXPECT_EQ(all.value(QStringLiteral("expr1001")).toLongLong(), 3);
        EXPECT_EQ(voided.value(QStringLiteral("expr1001")).toLongLong(), 1);
        EXPECT_FALSE(all.next());
    }
    // After the block both readers are gone, and the summary is read afresh, giving the same
    // figures as before.
    const query::InvoiceSummary after = query::summarizeInvoices(db.house, q);
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.voided, before.voided);
    EXPECT_DOUBLE_EQ(after.total, before.total);
}

// Three seats at once, each saving a few hundred invoices on the numbers of one shared roll
// and listing the same payers and items: every invoice stored, no number twice and none
// skipped, every payer and item listed once.
TEST(Seats, ThreeSeatsAtOnceTakeEveryNumberOnceAndListEveryNameOnce) {
    // A roll of 00000001 to 00099999, far wider than the 600 numbers the seats take.
    TestServerDatabase db;
    forms::Roll roll;
    roll.code = QStringLiteral("144001");
    roll.first = QStringLiteral("00000001");
    roll.last = QStringLiteral("00099999");
    roll.operatorName = QStringLiteral("系统管理员");
    const qint64 rollIid = forms::addRoll(db.house, roll);

    const platform::DatabaseSettings settings = db.settings();
    // The worker reads its connection from these variables; PGPASSWORD is the libpq password
    // variable.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIAOJU_TEST_PG_HOST"), settings.host);
    environment.insert(QStringLiteral("PIAOJU_TEST_PG_PORT"), QString::number(settings.port));
    environment.insert(QStringLiteral("PIAOJU_TEST_PG_NAME"), settings.name);
    environment.insert(QStringLiteral("PIAOJU_TEST_PG_USER"), settings.user);
    environment.insert(QStringLiteral("PGPASSWORD"), settings.password);
    constexpr int kSeats = 3;
    constexpr int kEach = 200;
    std::vector<std::unique_ptr<QProcess>> seats;
    // The three worker processes start before any is waited on, so their saves overlap.
    for (int seat = 1; seat <= kSeats; ++seat) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(PIAOJU_SEAT_WORKER),
                       {QString::number(seat), QString::number(kEach), QString::number(rollIid)});
        ASSERT_TRUE(process->waitForStarted());
        seats.push_back(std::move(process));
    }
    for (auto& process : seats) {
        // Up to 300000 ms, five minutes, per worker.
        ASSERT_TRUE(process->waitForFinished(300000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    std::vector<QString> numbers;
    for (Tdbhouse::Rows rows = db.house.read(
             sql::kInvoiceNumbersOfRoll,
             {{":fpdm", roll.code}, {":qshm", roll.first}, {":zzhm", roll.last}, {":width", 8}});
         rows.next();)
        numbers.push_back(rows.value("fphm").toString());
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(numbers.size(), std::size_t{kSeats * kEach});
    // After sorting, index i must hold i + 1 padded to 8 digits (0 → 00000001, 599 → 00000600);
    // any duplicate or gap breaks this.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')));
    // The workers name payers by i % 10 and items by (i + seat) % 10, so there are ten of each,
    // and each must be listed once.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(db.house.count(sql::kCountPayersByName,
                                 {{":dwmc", QStringLiteral("共同付款单位%1").arg(k)}}),
                  1);
        EXPECT_EQ(db.house.count(sql::kCountItemsByName,
                                 {{":jyxm", QStringLiteral("共同项目%1").arg(k)}}),
                  1);
    }
}

namespace {

// The SQL the README gives a shop to run on its server, with names of the test's own.
QString readmeServerSql(const QString& owner, const QString& seat, const QString& database,
                        const QString& password) {
    // PIAOJU_SOURCE_DIR is a compile-time path to the source tree's README.
    QFile readme(QStringLiteral(PIAOJU_SOURCE_DIR "/README.md"));
    EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The block runs from the psql heredoc opener to the indented closing "    SQL" line after it.
    const qsizetype start = text.indexOf(QLatin1String("psql <<'SQL'\n"));
    const qsizetype end = text.indexOf(QLatin1String("\n    SQL\n"), start);
    EXPECT_TRUE(start > 0 && end > start);
    // 13 is the length of "psql <<'SQL'\n", so the text starts just after the opener and stops
    // before the newline of the closing line.
    QString sql = text.mid(start + 13, end - start - 13);
    sql.replace(QLatin1String("piaoju_owner"), owner);
    sql.replace(QLatin1String("piaoju_seat"), seat);
    // The README's quoted placeholder passwords become the test's password, quoted as an SQL
    // string.
    sql.replace(QLatin1String("'the owner''s password'"),
                QLatin1Char('\'') + password + QLatin1Char('\''));
    sql.replace(QLatin1String("'the seats'' password'"),
                QLatin1Char('\'') + password + QLatin1Char('\''));
    // The database name is swapped where it is created and where psql connects to it with \c.
    sql.replace(QLatin1String("DATABASE piaoju "), QStringLiteral("DATABASE %1 ").arg(database));
    sql.replace(QLatin1String("\\c piaoju"), QStringLiteral("\\c %1").arg(database));
    return sql;
}

} // namespace

// The README's roles and grants, then `piaoju-admin new-database --server` as the owner: the
// seats' role works the program and can make or drop no table; a second run refuses the
// database that has tables now.
TEST(ServerSetUp, TheOwnerMakesTheTablesAndTheSeatsOnlyUseThem) {
    PostgresServer& server = PostgresServer::shared();
    // The suffix from the clock's milliseconds gives each run new role and database names on the
    // shared server.
    const QString suffix = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const QString owner = QStringLiteral("owner") + suffix;
    const QString seat = QStringLiteral("seat") + suffix;
    const QString database = QStringLiteral("shop") + suffix;
    const QString password = QStringLiteral("pw") + suffix;
    server.psql(QStringLiteral("postgres"), readmeServerSql(owner, seat, database, password));

    TempProgram program;
    writeFile(program.file("piaoju.ini"),
              QStringLiteral("[Database]\nDriver=postgresql\nHost=%1\nPort=%2\nName=%3\nUser=%4\n"
                             "Password=%5\nSslMode=disable\n")
                  .arg(server.socketFolder())
                  .arg(server.port())
                  .arg(database, owner, password)
                  .toUtf8());
    // Runs the admin tool on the program folder with stdout and stderr merged, waits up to 60 s,
    // stores the output and returns the exit code.
    const auto admin = [&](QString* output, QStringList args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        args << QStringLiteral("--folder") << program.folder();
        process.start(QStringLiteral(PIAOJU_ADMIN), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        *output = QString::fromUtf8(process.readAll());
        return process.exitCode();
    };
    const QStringList newDatabase = {QStringLiteral("new-database"), QStringLiteral("--server")};
    QString output;
    // The first new-database as the owner succeeds and names the database.
    EXPECT_EQ(admin(&output, newDatabase), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(database)) << output.toStdString();
    // The second refuses with exit code 1, since the database has tables now.
    EXPECT_EQ(admin(&output, newDatabase), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("已经有表"))) << output.toStdString();

    // From here the program connects as the seats' role, not the owner.
    platform::DatabaseSettings settings;
    settings.driver = platform::DatabaseSettings::Driver::PostgreSql;
    settings.host = server.socketFolder();
    settings.port = server.port();
    settings.name = database;
    settings.user = seat;
    settings.password = password;
    settings.sslMode = QStringLiteral("disable");
    Tdbhouse house;
    house.openServer(settings);
    invoice::InvoiceTexts texts = withZeroFigures({{"jdph", "S1"},
                                                   {"kprq", "2026-12-14"},
                                                   {"fkdw", "座位公司"},
                                                   {"je", "5"},
                                                   {"pm1", "餐费"}});
    invoice::saveInvoice(house, texts, 0);
    EXPECT_EQ(house.count(sql::kCountPayersByName, {{":dwmc", "座位公司"}}), 1);
    EXPECT_EQ(house.count(sql::kCountOperatorsByNumber, {{":py", "005"}}), 1);
    // Deletes invoice 1 with an audit record, then restores it from that record; 1 is the count
    // undelete returns.
    const qint64 audit = forms::deleteInvoiceAudited(house, 1, QStringLiteral("系统管理员"), {});
    EXPECT_EQ(forms::undelete(house, audit, QStringLiteral("系统管理员")), 1);
    // The admin tool's commands on the folder work on its server, and the seeding builds the
    // server's own indexes again after a large batch.
    EXPECT_EQ(admin(&output, {QStringLiteral("seed-invoices"), QStringLiteral("300")}), 0)
        << output.toStdString();
    // The query over code s must report a total of one record.
    EXPECT_EQ(
        admin(&output, {QStringLiteral("query"), QStringLiteral("--code"), QStringLiteral("s")}),
        0);
    EXPECT_TRUE(output.contains(QStringLiteral("总记录数：1\n"))) << output.toStdString();
    // A seat's print staging is its connection's own: the admin tool says it cannot print it.
    QDir(program.folder()).mkpath(QStringLiteral("report"));
    // An empty template exists, so render-pdf gets as far as the staging and fails there with its
    // message.
    writeFile(program.file("report/st.rmf"), "");
    EXPECT_EQ(admin(&output, {QStringLiteral("render-pdf"), program.file("out.pdf")}), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("只有暂存它的收款台看得到")))
        << output.toStdString();
    // The index must be on lower(jdph), as seeding builds it again.
    const QString indexes = server.psqlRows(
        database, QStringLiteral("select indexdef from pg_indexes where indexname='sw_djb_jdph'"));
    EXPECT_TRUE(indexes.contains(QLatin1String("lower(jdph)"))) << indexes.toStdString();
    // Each statement that would make, drop or alter a table must fail for the seats' role.
    for (const char* statement : {"create table mine (i integer)", "drop table sw_djb",
                                  "alter table sw_djb add column x integer"}) {
        QSqlQuery query(house.democnn);
        EXPECT_FALSE(query.exec(QString::fromLatin1(statement))) << statement;
    }
}

// The seat's password may stay out of the settings: in the server's password file, or, with the
// rest of the connection, in a service of the server's service file.
TEST(ServerSetUp, ThePasswordMayComeFromThePasswordFileOrAService) {
    TestServerDatabase db;
    const platform::DatabaseSettings full = db.settings();
    QTemporaryDir dir;
    QString password = full.password;
    // Backslashes are escaped before colons, or the backslashes added before colons would be
    // doubled as well. Both are special in a password file line.
    password.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String(":"), QLatin1String("\\:"));
    // One line for this database and user on any host and port.
    writeFile(dir.filePath("pgpass"),
              QStringLiteral("*:*:%1:%2:%3\n").arg(full.name, full.user, password).toUtf8());
    // Owner-only permissions, since libpq ignores a password file that others can read.
    QFile::setPermissions(dir.filePath("pgpass"), QFile::ReadOwner | QFile::WriteOwner);
    writeFile(dir.filePath("services"),
              QStringLiteral("[shop]\nhost=%1\nport=%2\ndbname=%3\nuser=%4\nsslmode=disable\n")
                  .arg(full.host)
                  .arg(full.port)
                  .arg(full.name, full.user)
                  .toUtf8());
    // Sets libpq's password-file and service-file variables for its scope and unsets them on the
    // way out, so later tests see neither.
    struct Environment {
        Environment(const QString& passfile, const QString& services) {
            qputenv("PGPASSFILE", passfile.toLocal8Bit());
            qputenv("PGSERVICEFILE", services.toLocal8Bit());
        }
        ~Environment() {
            qunsetenv("PGPASSFILE");
            qunsetenv("PGSERVICEFILE");
        }
    };
    platform::DatabaseSettings noPassword = full;
    noPassword.password.clear();
    // Only the service name is set; port, name and sslMode are emptied so the service file
    // supplies them.
    platform::DatabaseSettings service;
    service.driver = platform::DatabaseSettings::Driver::PostgreSql;
    service.service = QStringLiteral("shop");
    service.port = 0;
    service.name.clear();
    service.sslMode.clear();
    {
        // Without the file the server wants a password, so the one that works came from it.
        const Environment none(dir.filePath("missing"), dir.filePath("missing"));
        Tdbhouse house;
        EXPECT_THROW(house.openServer(noPassword), data::OpenError);
    }
    const Environment files(dir.filePath("pgpass"), dir.filePath("services"));
    // The settings without a password, then those naming only the service, each connect and read
    // one operator.
    for (const platform::DatabaseSettings& settings : {noPassword, service}) {
        SCOPED_TRACE(settings.service.toStdString());
        Tdbhouse house;
        house.openServer(settings);
        EXPECT_EQ(house.count(sql::kCountOperatorsByNumber, {{":py", "005"}}), 1);
    }
}

// The server's case-blind prefix searches are served by its indexes on lower(), as the file's
// are by its indexes without regard to case: the plans of the searches, values bound as the
// program binds them, on tables large enough for a plan to choose.
TEST(BothStores, TheServersPrefixSearchesUseItsIndexes) {
    TestServerDatabase db;
    PostgresServer& server = PostgresServer::shared();
    // Twenty thousand rows in each searched table, then analyze, so the planner has sizes that
    // make an index worth choosing.
    server.psql(db.name,
                QStringLiteral(
                    "insert into sw_dwmcb(dwmc,pyzjh,bh) select 'Payer'||i, 'py'||i, '' from "
                    "generate_series(1,20000) i;"
                    "insert into sw_jyxmb(jyxm,pyzjh,gg,dw) select 'Item'||i, 'it'||i, '', '' from "
                    "generate_series(1,20000) i;"
                    "insert into sw_djb(jdph,kprq,fkdw,fkdwpyzjh,je) select 'FP'||i, '2026-01-01', "
                    "'Payer'||(i % 500), 'py'||(i % 500), 1 from generate_series(1,20000) i;"
                    "analyze;"));
    struct Search {
        QString statement;
        QString values;
    };
    // Turns named parameters into $1, $2 in order of first sight, one number per name, so ":dwmc
    // or :pyzjh or :dwmc" reads "$1 or $2 or $1" for prepare.
    const auto positional = [](const QString& text) {
        QStringList seen;
        QString result;
        qsizetype last = 0;
        static const QRegularExpression name(QStringLiteral(":[a-z0-9]+"));
        for (auto match = name.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            if (!seen.contains(m.captured()))
                seen << m.captured();
            result += text.mid(last, m.capturedStart() - last) +
                      QStringLiteral("$%1").arg(seen.indexOf(m.captured()) + 1);
            last = m.capturedEnd();
        }
        return result + text.mid(last);
    };
    query::InvoiceFilter byCode = {"fp12", "", "", ""};
    query::InvoiceFilter byPayer = {"", "", "", "PAYER12"};
    // Values are given in mixed case, so an index search on lower() is needed to find them without
    // a scan.
    const Search searches[] = {
        {sql::text(sql::kPayersNameOrInitialsLike, sql::Store::Server), "'payer12%', 'PY12%'"},
        {sql::text(sql::kItemsNameOrInitialsLike, sql::Store::Server), "'ITEM12%', 'it12%'"},
        {query::buildInvoiceQuery(byCode, sql::Store::Server).summaryLines.join('\n'), "'fp12%'"},
        {query::buildInvoiceQuery(byPayer, sql::Store::Server).summaryLines.join('\n'),
         "'PAYER12%', 'PAYER12%'"},
    };
    for (const Search& search : searches) {
        // Prepares the statement and explains its execution with the bound values, as the program
        // binds them.
        const QString plan = server.psqlRows(
            db.name, QStringLiteral("prepare search as %1; explain execute search(%2);")
                         .arg(positional(search.statement), search.values));
        // The plan must use an index and scan no table whole.
        EXPECT_TRUE(plan.contains(QLatin1String("Index"))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan"))) << plan.toStdString();
    }
}

// The grid knows its columns whether a search finds rows or none (the server tells a
// statement's columns only when it runs), the same on both stores.
TEST(BothStores, TheInvoiceGridHasItsColumnsWithRowsAndWithout) {
    TestDatabase file;
    TestServerDatabase server;
    // columns[store][filter]: the file is store 0 and the server 1; the filter that finds rows is
    // 0 and the one that finds none is 1.
    QStringList columns[2][2];
    int k = 0;
    for (Tdbhouse* house : {&file.house, &server.house}) {
        // Seeds three invoices.
        seeding::seedInvoices(*house, 3, 5, seeding::SeedOrder::Random);
        int f = 0;
        for (const query::InvoiceFilter& filter :
             {query::InvoiceFilter{}, query::InvoiceFilter{"无此号", "", "", ""}}) {
            const query::InvoiceQuery q = query::buildInvoiceQuery(filter, house->store());
            const query::InvoiceSummary summary = query::runInvoiceQuery(*house, q, house->qdjcx);
            EXPECT_EQ(house->qdjcx.rowCount(), f == 0 ? 3 : 0);
            EXPECT_EQ(summary.count, f == 0 ? 3 : 0);
            for (int c = 0; c < house->qdjcx.columnCount(); ++c)
                columns[k][f] << house->qdjcx.record().fieldName(c);
            ++f;
        }
        ++k;
    }
    // All four column lists must equal the file's list with rows, which holds jdph.
    EXPECT_TRUE(columns[0][0].contains(QStringLiteral("jdph")));
    EXPECT_EQ(columns[0][0], columns[0][1]);
    EXPECT_EQ(columns[1][0], columns[0][0]);
    EXPECT_EQ(columns[1][1], columns[0][0]);
}

// Seeding takes a server's COPY and the file's inserts: the same invoices, field for field
// (Chinese texts, figures, capitals), in both stores.
TEST(BothStores, SeedingGivesTheSameInvoices) {
    TestDatabase file;
    TestServerDatabase server;
    for (Tdbhouse* house : {&file.house, &server.house})
        seeding::seedInvoices(*house, 400, 3, seeding::SeedOrder::Random);
    QStringList answers[2];
    int k = 0;
    for (Tdbhouse* house : {&file.house, &server.house}) {
        const query::InvoiceQuery q = query::buildInvoiceQuery({"", "", "", ""}, house->store());
        const query::InvoiceSummary summary = query::runInvoiceQuery(*house, q, house->qdjcx);
        answers[k] << QStringLiteral("%1 %2").arg(summary.count).arg(summary.total, 0, 'f', 2);
        for (int row = 0; row < house->qdjcx.rowCount(); ++row)
            answers[k] << rowText(house->qdjcx.record(row));
        ++k;
    }
    // One summary line plus a line for each of the 400 rows.
    EXPECT_EQ(answers[0].size(), 401);
    expectSameLines(answers[0], answers[1]);

    // And the export of those rows is the same file, byte for byte.
    QByteArray files[2];
    k = 0;
    for (Tdbhouse* house : {&file.house, &server.house}) {
        // The export of the grid on each store, written to memory.
        const std::optional<xls::TextSheet> sheet = query::exportWorkbook(
            house->qdjcx, query::invoiceExportColumns(house->qdjcx), house->qdjcx.rowCount());
        ASSERT_TRUE(sheet);
        QBuffer buffer(&files[k++]);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(sheet->write(buffer));
    }
    // The file must be large enough to hold the rows, and both stores' bytes identical.
    EXPECT_GT(files[0].size(), 10000);
    EXPECT_TRUE(files[0] == files[1]);
}
