/*
 * Tests the forms module against a fresh test database for each test: rolls of forms under a code,
 * the next number a roll hands out, voids of invoices, blank forms, spoiled prints and closed
 * rolls, the audited delete and undelete of invoices, the print log, and the monthly roll report.
 * The Forms fixture adds rolls through forms::addRoll but writes invoices straight through
 * sql::kInsertInvoice, so each test sets up exactly the numbers it needs. One test forks a child
 * that is killed inside the spoil transaction and then reopens the file to check that nothing of
 * it was kept. The fault hook set with forms::setFaultPoint stays set until it is cleared with an
 * empty function.
 */
#include "forms/fault_points.h"
#include "forms/forms.h"

#include "data/invoice_record.h"
#include "data/statements.h"
#include "invoice/save_invoice.h"
#include "query/export_rows.h"
#include "query/invoice_query.h"

#include "support/test_database.h"

#include <QDate>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using forms::FormsError;

// The Chinese names, reasons and expected messages are UTF-8 literals; codes and numbers are ASCII
// and go through QLatin1String instead.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// gtest builds a new fixture for each TEST_F, so every test starts with its own TestDatabase;
// db.house is the connection that every forms call is given.
struct Forms : ::testing::Test {
    TestDatabase db;

    // Returns what addRoll returns, which the tests use as the new roll's key and expect to be
    // above zero; a refused roll surfaces as a FormsError thrown from here. The received date
    // defaults to 2026-11-01, the date the overlap messages are expected to name.
    qint64 roll(const char* code, const char* first, const char* last,
                QDate received = QDate(2026, 11, 1)) {
        forms::Roll r;
        r.code = QLatin1String(code);
        r.first = QLatin1String(first);
        r.last = QLatin1String(last);
        r.received = received;
        r.operatorName = utf8("张三");
        return forms::addRoll(db.house, r);
    }

    // Every Figure column is set to "0" first so that no numeric column is left empty; then the
    // code goes into jdph and fpdm, the number into fphm and fphmr, and the total into je and je1.
    // The default date, payer and total are the ones the duplicate message at the end of the
    // number-holder test is expected to repeat.
    qint64 invoice(const QString& code, const QString& number, const QString& date = "2026-12-03",
                   const QString& payer = utf8("北京饭店"), const QString& total = "120.50") {
        invoice::InvoiceTexts texts;
        for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
            if (column.kind == data::ColumnKind::Figure)
                texts[std::string(column.name)] = QStringLiteral("0");
        }
        texts["jdph"] = code;
        texts["fpdm"] = code;
        texts["fphm"] = number;
        texts["fphmr"] = number;
        texts["kprq"] = date;
        texts["fkdw"] = payer;
        texts["je"] = total;
        texts["je1"] = total;
        return db.house.execute(sql::kInsertInvoice, invoice::invoiceBindings(texts))
            .lastInsertId()
            .toLongLong();
    }

    // An invoiceIid of 0 stands for a form printed before its invoice was saved; the print-log
    // test finds such an entry later by code and number.
    static forms::PrintLogEntry printEntry(const QString& code, const QString& number, qint64 iid) {
        forms::PrintLogEntry entry;
        entry.invoiceIid = iid;
        entry.code = code;
        entry.number = number;
        entry.printer = "cups-pdf";
        entry.operatorName = utf8("张三");
        return entry;
    }

    // front() assumes the invoice row exists; call it only for a key that has not been deleted.
    QString numberOf(qint64 iid) {
        return db.rows("select fphm from sw_djb where iid = :iid", {{":iid", iid}})
            .front()
            .value("fphm")
            .toString();
    }

    // Spoils, blank voids, invoice voids and closed-roll voids all land in fp_zfb, as the spoil
    // test reads back from it, so this count covers every kind.
    long long voids() {
        return db.rows("select count(*) as n from fp_zfb").front().value("n").toLongLong();
    }
};

// The cases sit on both edges of 00000101..00000200: one number short of the roll on either side
// is accepted, touching its first or last number is refused.
TEST_F(Forms, RollsOfOneCodeNeverOverlapAndTheMessageNamesTheOtherRoll) {
    roll("011001", "00000101", "00000200");
    struct Case {
        const char* code;
        const char* first;
        const char* last;
        bool accepted;
    };
    const Case cases[] = {
        {"011001", "00000050", "00000100", true},  // ends just before
        {"011001", "00000201", "00000300", true},  // starts just after
        {"011002", "00000101", "00000200", true},  // another code
        {"011001", "00000050", "00000101", false}, // takes the first number
        {"011001", "00000200", "00000250", false}, // takes the last number
        {"011001", "00000150", "00000160", false}, // inside
        {"011001", "00000001", "00000999", false}, // around
        {"011001", "0150", "0160", false},         // the same numbers written shorter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.first + "-" + c.last);
        if (c.accepted) {
            EXPECT_GT(roll(c.code, c.first, c.last), 0);
            // Taken back out, so that each case meets the first roll alone.
            db.exec("delete from fp_lyb where qshm = :q and fpdm = :c",
                    {{":q", QLatin1String(c.first)}, {":c", QLatin1String(c.code)}});
        } else {
            try {
                roll(c.code, c.first, c.last);
                ADD_FAILURE() << "accepted";
            } catch (const FormsError& e) {
                EXPECT_TRUE(e.message().contains(utf8("00000101 至 00000200"))) << e.what();
                EXPECT_TRUE(e.message().contains("2026-11-01")) << e.what();
            }
        }
    }
    // Accepted cases were deleted again and refused ones never stored, so only the first roll is
    // left.
    EXPECT_EQ(forms::listRolls(db.house).size(), 1u);
}

TEST_F(Forms, RollsThatAreNoRangeOfNumbersAreRefused) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"", "001", "100"},
        {"0110", "100", "001"},
        {"0110", "01", "100"},
        {"0110", "0A1", "100"},
        {"0110", "", "100"},
        {"0110", "0000001", "9999999"},
        {"0110", "1234567890123456789", "1234567890123456799"},
    };
    // Among these, a roll whose first number is greater than its last, bounds of different widths,
    // a letter, an empty code or bound, and 19-digit bounds are each refused before anything is
    // stored.
    for (const auto& [code, first, last] : cases) {
        SCOPED_TRACE(std::string(code) + " " + first + "-" + last);
        EXPECT_THROW(roll(code, first, last), FormsError);
    }
    // No refused roll left a row behind.
    EXPECT_TRUE(forms::listRolls(db.house).empty());
}

// Two rolls of code 0110 follow each other, received on different dates, and a roll of code 0220
// was received earlier than both, which decides what nextRollToOpen picks.
TEST_F(Forms, NextNumberRunsToTheRollsEndKeepingWidthThenNamesTheRollToOpen) {
    const qint64 first = roll("0110", "0998", "1000", QDate(2026, 11, 1));
    const qint64 later = roll("0110", "1001", "1100", QDate(2026, 11, 20));
    roll("0220", "0001", "0100", QDate(2026, 10, 1)); // another code, received earlier
    // The lambda asks again on each call, so every check sees the numbers used so far.
    const auto next = [&] { return forms::nextNumber(db.house, first); };
    ASSERT_TRUE(next());
    EXPECT_EQ(next()->number, "0998");
    EXPECT_EQ(next()->code, "0110");
    invoice("0110", "0998");
    EXPECT_EQ(next()->number, "0999");
    // A void takes a number as an invoice does.
    forms::voidBlank(db.house, "0110", "0999", utf8("纸张破损"), utf8("张三"));
    EXPECT_EQ(next()->number, "1000");
    invoice("0110", "1000");
    // 0998, 0999 and 1000 are all held, so the first roll has nothing left to hand out.
    EXPECT_FALSE(next());
    // Numbers of another width or code do not count for this roll.
    EXPECT_EQ(forms::nextNumber(db.house, later)->number, "1001");
    // With the first roll used up, the next roll of 0110 to open is the later one.
    const auto open = forms::nextRollToOpen(db.house, "0110");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->iid, later);
    // With no code, the roll received first among those with numbers left is chosen: 0220 from
    // 2026-10-01 comes ahead of the 0110 roll from 2026-11-20.
    EXPECT_EQ(forms::nextRollToOpen(db.house, "")->code, "0220");
    // A closed roll has no next number; its rest is voided from the next number on.
    EXPECT_EQ(forms::closeRoll(db.house, later, utf8("发票遗失"), utf8("张三")), "1001");
    EXPECT_FALSE(forms::nextNumber(db.house, later));
    EXPECT_FALSE(forms::nextRollToOpen(db.house, "0110"));
    // A roll can be closed once; the second call is refused.
    EXPECT_THROW(forms::closeRoll(db.house, later, utf8("再次"), utf8("张三")), FormsError);
    // A roll with no number left cannot be closed either.
    EXPECT_THROW(forms::closeRoll(db.house, first, utf8("已用完"), utf8("张三")), FormsError);
}

TEST_F(Forms, NumbersHeldByInvoicesOrVoidsAreFoundAndNamed) {
    // The setup gives each of 00000001..00000005 a different holder: an invoice, a voided invoice,
    // a blank void, a spoiled print whose invoice moved on to 00000005, and the closed roll 51..60
    // whose numbers from 52 on are voided.
    const qint64 rollIid = roll("0110", "00000001", "00000050");
    const qint64 held = invoice("0110", "00000001", "2026-12-03", utf8("北京饭店"), "120.50");
    const qint64 voided = invoice("0110", "00000002", "2026-12-04", utf8("上海商行"), "8");
    forms::voidInvoice(db.house, voided, utf8("开错了"), utf8("张三"));
    forms::voidBlank(db.house, "0110", "00000003", utf8("卡纸"), utf8("张三"));
    const qint64 spoiledOnce = invoice("0110", "00000004");
    forms::spoilAndRenumber(db.house, spoiledOnce, {}, utf8("张三"), rollIid);
    const qint64 closedRoll = roll("0110", "00000051", "00000060");
    invoice("0110", "00000051");
    forms::closeRoll(db.house, closedRoll, utf8("停用"), utf8("张三"));

    struct Case {
        const char* number;
        qint64 except;
        qint64 invoiceIid;
        bool isVoid;
        const char* says;
    };
    const Case cases[] = {
        {"00000001", 0, held, false, "北京饭店"},
        {"00000001", held, 0, false, nullptr}, // the invoice being saved itself
        {"00000002", 0, voided, true, "已作废的"},
        {"00000002", voided, 0, false, nullptr}, // a voided invoice holds its own number
        {"00000003", 0, 0, true, "空白作废"},
        {"00000004", spoiledOnce, 0, true, "打印作废"}, // a spoiled number is not taken back
        {"00000052", 0, 0, true, "停用"},
        {"00000009", 0, 0, false, nullptr},
    };
    // 00000001 through 00000005 are all held, so the number offered is 00000006.
    const auto offer = forms::nextNumber(db.house, rollIid);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->number, "00000006");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The last argument leaves out the invoice with that key, so an invoice being saved again
        // does not find itself as the holder of its own number.
        const auto holder =
            forms::numberHolder(db.house, "0110", QLatin1String(c.number), c.except);
        ASSERT_EQ(holder.has_value(), c.says != nullptr);
        if (!holder)
            continue;
        EXPECT_EQ(holder->invoiceIid, c.invoiceIid);
        EXPECT_EQ(holder->isVoid, c.isVoid);
        // The message is expected to name the holder and to offer the next free number of the
        // roll, 00000006.
        const QString message = forms::duplicateMessage(*holder, offer);
        EXPECT_TRUE(message.contains(utf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains("00000006")) << message.toStdString();
    }
    const QString named =
        forms::duplicateMessage(*forms::numberHolder(db.house, "0110", "00000001"), offer);
    // For a number held by an invoice, the message carries that invoice's date and total, here the
    // fixture defaults 2026-12-03 and 120.50.
    EXPECT_TRUE(named.contains("2026-12-03") && named.contains("120.50")) << named.toStdString();
    // rollOf matches on code and exact width: 00000050 lies in the first roll, 00000061 lies
    // beyond the closed roll, 0000050 has seven digits and code 0111 has no roll.
    EXPECT_TRUE(forms::rollOf(db.house, "0110", "00000050"));
    EXPECT_FALSE(forms::rollOf(db.house, "0110", "00000061"));
    EXPECT_FALSE(forms::rollOf(db.house, "0110", "0000050"));
    EXPECT_FALSE(forms::rollOf(db.house, "0111", "00000050"));
}

TEST_F(Forms, SpoiledFormIsRecordedAndTheInvoiceTakesTheNextNumberAtOnce) {
    // A roll of three numbers, so that two spoils use it up.
    const qint64 rollIid = roll("0110", "00000001", "00000003");
    const qint64 iid = invoice("0110", "00000001");
    // With an empty reason the void is recorded with the reason 打印错误, as spoiled kind, and linked
    // to the invoice through djiid.
    const forms::NextNumber next = forms::spoilAndRenumber(db.house, iid, {}, utf8("张三"), 0);
    EXPECT_EQ(next.number, "00000002");
    EXPECT_EQ(numberOf(iid), "00000002");
    const auto spoiled = db.rows("select * from fp_zfb");
    ASSERT_EQ(spoiled.size(), 1u);
    EXPECT_EQ(spoiled[0].value("fphm").toString(), "00000001");
    EXPECT_EQ(spoiled[0].value("zflx").toInt(), static_cast<int>(forms::VoidKind::Spoiled));
    EXPECT_EQ(spoiled[0].value("yy").toString(), utf8("打印错误"));
    EXPECT_EQ(spoiled[0].value("djiid").toLongLong(), iid);
    // A second spoil moves the same invoice on again, from 00000002 to 00000003.
    forms::spoilAndRenumber(db.house, iid, utf8("缺墨"), utf8("张三"), rollIid);
    EXPECT_EQ(numberOf(iid), "00000003");
    // The roll is used up: refused, naming what to do, and nothing recorded.
    try {
        forms::spoilAndRenumber(db.house, iid, {}, utf8("张三"), rollIid);
        ADD_FAILURE() << "renumbered past the roll's end";
    } catch (const FormsError& e) {
        EXPECT_TRUE(e.message().contains(utf8("没有未用的号码"))) << e.what();
    }
    // After the refusal the invoice keeps its number and still only the two earlier voids exist.
    EXPECT_EQ(numberOf(iid), "00000003");
    EXPECT_EQ(voids(), 2);

    // Printed before it was saved: the number alone is spoiled, the next one handed back.
    const qint64 nextRoll = roll("0110", "00000004", "00000005");
    // spoilNumber voids a number no invoice holds yet and returns the next one of the roll:
    // spoiling 00000004 in the roll 4..5 gives 00000005.
    EXPECT_EQ(forms::spoilNumber(db.house, "0110", "00000004", {}, utf8("张三"), 0).number,
              "00000005");
    EXPECT_EQ(forms::numberHolder(db.house, "0110", "00000004")->voidKind, utf8("打印作废"));
    EXPECT_THROW(forms::spoilNumber(db.house, "0110", "00000004", {}, utf8("张三"), nextRoll),
                 FormsError); // spoiled already
    EXPECT_THROW(forms::spoilNumber(db.house, "0110", "00000003", {}, utf8("张三"), nextRoll),
                 FormsError); // an invoice holds it
    EXPECT_THROW(forms::spoilNumber(db.house, "0110", "00000005", {}, utf8("张三"), nextRoll),
                 FormsError); // the last number of the roll: nowhere to go, nothing recorded
    // The refused spoil of the last number wrote no void, so the number is still free.
    EXPECT_FALSE(forms::numberHolder(db.house, "0110", "00000005"));
}

// The spoil flow is one transaction: a process killed after the void is written and before the
// invoice is renumbered leaves the state before; a failure there too.
TEST_F(Forms, ACrashBetweenVoidAndRenumberingLeavesTheOldState) {
    roll("0110", "00000001", "00000100");
    const qint64 iid = invoice("0110", "00000001");
    const QString path = db.path();
    // The fixture's connection is closed so that the child works on the file through a connection
    // of its own and the parent can reopen it afterwards.
    db.house.closeConnection();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            Tdbhouse house;
            house.openConnection(path, QLatin1String(kDeliveredKey));
            // The hook fires at the named point, after the void is written and before the invoice
            // is renumbered, and kills the child at once, so no rollback runs in the child.
            forms::setFaultPoint([](const char* point) {
                if (std::string_view(point) == "spoil:voided")
                    ::kill(::getpid(), SIGKILL);
            });
            forms::spoilAndRenumber(house, iid, {}, utf8("张三"), 0);
        } catch (...) {
        }
        // _exit leaves without running the child's copy of gtest's exit handling; the parent
        // expects this line never to run.
        _exit(1); // not reached when killed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only a child killed by SIGKILL proves the crash happened at the fault point rather than
    // through an error.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Reopening the file shows what the database kept: the old number, no void, and a file that
    // passes SQLite's integrity check.
    db.house.openConnection(path, QLatin1String(kDeliveredKey));
    EXPECT_EQ(numberOf(iid), "00000001");
    EXPECT_EQ(voids(), 0);
    EXPECT_EQ(db.rows("PRAGMA integrity_check").front().value("integrity_check").toString(), "ok");

    // A fault that throws instead of killing must leave the same old state, with the exception
    // reaching the caller.
    forms::setFaultPoint([](const char*) { throw std::runtime_error("disk gone"); });
    EXPECT_THROW(forms::spoilAndRenumber(db.house, iid, {}, utf8("张三"), 0), std::runtime_error);
    // Cleared here, because the throwing hook would otherwise also break the clean spoil below.
    forms::setFaultPoint({});
    EXPECT_EQ(numberOf(iid), "00000001");
    EXPECT_EQ(voids(), 0);
    // And without a fault, the new state whole.
    forms::spoilAndRenumber(db.house, iid, {}, utf8("张三"), 0);
    EXPECT_EQ(numberOf(iid), "00000002");
    EXPECT_EQ(voids(), 1);
}

TEST_F(Forms, VoidedInvoicesStayListedWithTheirStatusButLeaveTheTotal) {
    // Totals 100.10, 20.20 and 3.30; with b voided the expected sum is 100.10 + 3.30 = 103.40.
    const qint64 a = invoice("0110", "00000001", "2026-12-01", utf8("甲"), "100.10");
    const qint64 b = invoice("0110", "00000002", "2026-12-02", utf8("乙"), "20.20");
    invoice("0110", "00000003", "2026-12-03", utf8("丙"), "3.30");
    forms::voidInvoice(db.house, b, utf8("开错了"), utf8("张三"));
    EXPECT_TRUE(forms::isVoided(db.house, b));
    EXPECT_FALSE(forms::isVoided(db.house, a));
    EXPECT_THROW(forms::voidInvoice(db.house, b, utf8("再次"), utf8("张三")), FormsError);
    // A reason made only of spaces counts as no reason and is refused.
    EXPECT_THROW(forms::voidInvoice(db.house, a, "  ", utf8("张三")), FormsError);
    // A blank form: counted nowhere in the invoices, refused for a number an invoice holds.
    forms::voidBlank(db.house, "0110", "00000004", utf8("遗失"), utf8("张三"));
    // 00000003 is held by invoice c, so a blank void of it is refused; the second call at 00000004
    // is refused because that number is already voided.
    EXPECT_THROW(forms::voidBlank(db.house, "0110", "00000003", utf8("遗失"), utf8("张三")),
                 FormsError);
    EXPECT_THROW(forms::voidBlank(db.house, "0110", "00000004", utf8("遗失"), utf8("张三")),
                 FormsError);

    // Both an empty code filter and "01" find the three 0110 invoices, so the filter does not ask
    // for the whole code.
    for (const char* code : {"", "01"}) {
        SCOPED_TRACE(code);
        const query::InvoiceQuery q = query::buildInvoiceQuery({QLatin1String(code), {}, {}, {}});
        const query::InvoiceSummary summary = query::runInvoiceQuery(db.house, q, db.house.qdjcx);
        EXPECT_EQ(summary.count, 3);
        EXPECT_EQ(summary.voided, 1);
        EXPECT_NEAR(summary.total, 103.40, 1e-9);
        // The status column ends the rows, and the export carries it last.
        const QSqlRecord record = db.house.qdjcx.record();
        EXPECT_EQ(record.fieldName(record.count() - 1), QLatin1String(query::kStatusColumn));
        QStringList statuses;
        // Rows come back in the order a, b, c, so only the second row carries the void status.
        for (int row = 0; row < 3; ++row)
            statuses
                << db.house.qdjcx.data(db.house.qdjcx.index(row, record.count() - 1)).toString();
        EXPECT_EQ(statuses, (QStringList{"", utf8("作废"), ""}));
        const auto columns = query::invoiceExportColumns(db.house.qdjcx);
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(columns.back().field, record.count() - 1);
        EXPECT_EQ(columns.back().title, utf8("状态"));
    }
    // Everything voided: no total at all.
    const query::InvoiceQuery only =
        query::buildInvoiceQuery({"01", "2026-12-02", "2026-12-02", {}});
    const query::InvoiceSummary summary = query::summarizeInvoices(db.house, only);
    EXPECT_EQ(summary.count, 1);
    EXPECT_EQ(summary.voided, 1);
    EXPECT_EQ(summary.total, 0);
}

TEST_F(Forms, DeletedInvoiceIsKeptWholeAndComesBackEqual) {
    invoice::InvoiceTexts texts;
    int n = 0;
    // Each column gets a value of its own, n times 1.25 for figures and 值 followed by n for text,
    // so a column swapped or lost on the way back would show.
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        ++n;
        texts[std::string(column.name)] = column.kind == data::ColumnKind::Figure
                                              ? QString::number(n * 1.25)
                                              : utf8("值") + QString::number(n);
    }
    texts["kprq"] = "2026-12-05";
    texts["fpdm"] = "0110";
    texts["fphm"] = "00000007";
    const qint64 iid = db.house.execute(sql::kInsertInvoice, invoice::invoiceBindings(texts))
                           .lastInsertId()
                           .toLongLong();
    invoice("0110", "00000008"); // a later key, so that the deleted one is not the last
    // The row as saved, to be compared with the row that undelete brings back.
    const auto original = db.rows("select * from sw_djb where iid = :iid", {{":iid", iid}});
    ASSERT_EQ(original.size(), 1u);

    const qint64 audit = forms::deleteInvoiceAudited(db.house, iid, utf8("张三"));
    EXPECT_TRUE(db.rows("select * from sw_djb where iid = :iid", {{":iid", iid}}).empty());
    const auto deleted = forms::deletedInvoices(db.house);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].auditIid, audit);
    EXPECT_EQ(deleted[0].invoiceIid, iid);
    EXPECT_EQ(deleted[0].number, "00000007");
    EXPECT_EQ(deleted[0].deletedBy, utf8("张三"));
    EXPECT_TRUE(deleted[0].restoredBy.isEmpty());

    EXPECT_EQ(forms::undelete(db.house, audit, utf8("管理员")), iid);
    const auto back = db.rows("select * from sw_djb where iid = :iid", {{":iid", iid}});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], original[0]);
    // Each column's type is compared on top of the values, so a column that comes back with
    // another type fails here.
    for (auto it = original[0].begin(); it != original[0].end(); ++it)
        EXPECT_EQ(back[0].value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
    EXPECT_EQ(forms::deletedInvoices(db.house)[0].restoredBy, utf8("管理员"));
    // An audit entry can be restored once; a second undelete and an unknown audit key are both
    // refused.
    EXPECT_THROW(forms::undelete(db.house, audit, utf8("管理员")), FormsError);
    EXPECT_THROW(forms::undelete(db.house, audit + 100, utf8("管理员")), FormsError);

    // Its number taken meanwhile: refused, naming the holder, nothing changed.
    const qint64 again = forms::deleteInvoiceAudited(db.house, iid, utf8("张三"));
    const qint64 taker = invoice("0110", "00000007", "2026-12-09", utf8("后来者"));
    try {
        forms::undelete(db.house, again, utf8("管理员"));
        ADD_FAILURE() << "restored over another invoice";
    } catch (const FormsError& e) {
        EXPECT_TRUE(e.message().contains(utf8("后来者"))) << e.what();
    }
    // The refused undelete put nothing back.
    EXPECT_TRUE(db.rows("select * from sw_djb where iid = :iid", {{":iid", iid}}).empty());

    // Voided as it is deleted: the number stays accounted for, and it comes back voided.
    forms::deleteInvoiceAudited(db.house, taker, utf8("张三"));
    const qint64 printed = invoice("0110", "00000009");
    forms::logPrint(db.house, printEntry("0110", "00000009", printed));
    EXPECT_TRUE(forms::wasPrinted(db.house, printed));
    // Passing a void reason deletes the printed invoice and voids its number together, so 00000009
    // stays held after the delete.
    const qint64 withVoid =
        forms::deleteInvoiceAudited(db.house, printed, utf8("张三"), utf8("已打印"));
    EXPECT_TRUE(forms::numberHolder(db.house, "0110", "00000009"));
    EXPECT_EQ(forms::undelete(db.house, withVoid, utf8("管理员")), printed);
    // Restored, the invoice is back with its void.
    EXPECT_TRUE(forms::isVoided(db.house, printed));
}

TEST_F(Forms, PrintLogKeepsEachPrintAndItsOutcome) {
    const qint64 iid = invoice("0110", "00000001");
    forms::PrintLogEntry entry = printEntry("0110", "00000001", iid);
    entry.copies = 2;
    entry.time = QDateTime(QDate(2026, 12, 3), QTime(9, 30, 5));
    entry.cupsJobId = 41;
    entry.templateChecksum = "abc123";
    // Two prints of one invoice; both stay pending until an outcome is set for each.
    const qint64 first = forms::logPrint(db.house, entry);
    entry.cupsJobId = 42;
    const qint64 second = forms::logPrint(db.house, entry);
    EXPECT_EQ(forms::pendingPrints(db.house).size(), 2u);
    forms::setPrintOutcome(db.house, first, forms::JobOutcome::Aborted);
    forms::setPrintOutcome(db.house, second, forms::JobOutcome::Completed);
    // printLog returns the entries in the order they were logged, so log[0] is the first print
    // with its copies, time and checksum.
    const auto log = forms::printLog(db.house, iid);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].iid, first);
    EXPECT_EQ(log[0].outcome, forms::JobOutcome::Aborted);
    EXPECT_EQ(log[0].copies, 2);
    EXPECT_EQ(log[0].time, entry.time);
    EXPECT_EQ(log[0].templateChecksum, "abc123");
    EXPECT_EQ(log[1].cupsJobId, 42);
    EXPECT_TRUE(forms::pendingPrints(db.house).empty());
    // An aborted job counts as failed, a completed one does not.
    EXPECT_TRUE(forms::outcomeFailed(log[0].outcome));
    EXPECT_FALSE(forms::outcomeFailed(log[1].outcome));
    EXPECT_EQ(forms::outcomeText(log[0].outcome), utf8("已中止"));

    // Printed before it was saved: logged without a key, found by its code and number.
    const qint64 unsaved = forms::logPrint(db.house, printEntry("0110", "00000002", 0));
    const qint64 saved = invoice("0110", "00000002");
    EXPECT_TRUE(forms::wasPrinted(db.house, saved));
    ASSERT_EQ(forms::printLog(db.house, saved).size(), 1u);
    EXPECT_EQ(forms::printLog(db.house, saved)[0].iid, unsaved);
    // An invoice with no print logged under its code and number was not printed.
    EXPECT_FALSE(forms::wasPrinted(db.house, invoice("0110", "00000003")));
    // The expected text is the standard SHA-256 digest of "abc", written in lowercase hex.
    EXPECT_EQ(forms::templateChecksum("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A month seeded with known prints, spoils and voids, and a roll closed early: every number
// is counted once, the gaps below the highest used number are listed.
TEST_F(Forms, RollReportAccountsForEveryNumberOfTheMonth) {
    // The month is the current one because closeRoll voids the rest of a roll with today's date,
    // and those voids must fall inside the month under report.
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    const QString inMonth = monthStart.toString(Qt::ISODate);
    const QString before = monthStart.addDays(-2).toString(Qt::ISODate);
    const QString after = monthEnd.addDays(1).toString(Qt::ISODate);
    // Both 0110 rolls were received before the month; the 0220 roll is of another code, and the
    // roll received the day after the month ends is left out of the month, so the report for 0110
    // has two rows.
    const qint64 main = roll("0110", "00000001", "00000020", monthStart.addDays(-10));
    const qint64 closed = roll("0110", "00000021", "00000030", monthStart.addDays(-10));
    roll("0220", "001", "010", monthStart.addDays(-10));
    roll("0110", "00000031", "00000040", monthEnd.addDays(1)); // received after the month

    invoice("0110", "00000001", before); // used before the month
    invoice("0110", "00000002", inMonth);
    invoice("0110", "00000003", inMonth);
    const qint64 spoiled = invoice("0110", "00000004", inMonth);
    forms::spoilAndRenumber(db.house, spoiled, {}, utf8("张三"), main); // 4 spoiled, invoice on 5
    const qint64 voided = invoice("0110", "00000006", inMonth);
    forms::voidInvoice(db.house, voided, utf8("开错了"), utf8("张三"));
    forms::voidBlank(db.house, "0110", "00000009", utf8("遗失"), utf8("张三"));
    invoice("0110", "00000012", inMonth);
    invoice("0110", "00000013", after); // after the month: unused at its end
    invoice("0110", "00000021", inMonth);
    forms::closeRoll(db.house, closed, utf8("停用"), utf8("张三")); // 22..30 voided today

    // Worked numbers for the main roll of 20: number 1 used earlier, 2, 3, 5 and 12 printed, 4
    // spoiled, 6 and 9 voided, which leaves 20 - 1 - 4 - 1 - 2 = 12 unused: 7, 8, 10, 11 and
    // 13..20, where 13 counts as unused because its invoice is dated after the month.
    const auto report = forms::rollReport(db.house, monthStart, monthEnd, "0110");
    ASSERT_EQ(report.size(), 2u);
    const forms::RollUsage& m = report[0];
    EXPECT_EQ(m.roll.iid, main);
    EXPECT_EQ(m.received, 20);
    EXPECT_EQ(m.earlier, 1);
    EXPECT_EQ(m.printed, 4); // 2, 3, 5, 12
    EXPECT_EQ(m.spoiled, 1);
    EXPECT_EQ(m.voided, 2); // 6, 9
    EXPECT_EQ(m.unused, 12);
    // Gaps are the unused runs below the highest number used in the month, 12, so 13..20 is no
    // gap.
    EXPECT_EQ(m.gaps, (QStringList{"00000007-00000008", "00000010-00000011"}));
    const forms::RollUsage& c = report[1];
    EXPECT_EQ(c.roll.iid, closed);
    EXPECT_EQ(c.printed, 1);
    // The closed roll: 21 printed, 22..30 voided when it was closed, none left.
    EXPECT_EQ(c.voided, 9);
    EXPECT_EQ(c.unused, 0);
    EXPECT_TRUE(c.gaps.isEmpty());
    for (const forms::RollUsage& u : report)
        EXPECT_EQ(u.earlier + u.printed + u.spoiled + u.voided + u.unused, u.received);
    // With no code, the 0220 roll joins the report, and the roll received after the month still
    // stays out.
    EXPECT_EQ(forms::rollReport(db.house, monthStart, monthEnd, {}).size(), 3u);
}

// Numbers saved before numbers were checked (a letter O for a zero, a full-width digit of the
// input method) or restored from elsewhere are no numbers: the roll report lists them and counts
// them nowhere, the next number is not taken from them, and nothing is read past the roll.
TEST_F(Forms, StoredNumbersThatAreNoNumbersAreListedAndNeverCounted) {
    const qint64 rollIid = roll("0110", "00000001", "00000100");
    invoice("0110", "00000001");
    // Invoice and void numbers with a letter O or a full-width digit, written straight into the
    // tables, stand for stored numbers that are no numbers.
    invoice("0110", "0000001O");
    db.exec("insert into fp_zfb(fpdm,fphm,zflx,yy,czy,zfsj) values('0110',:n,3,'x','y',"
            "'2026-12-04 10:00:00')",
            {{":n", utf8("0000001２")}});
    // A roll whose first number is no number.
    db.exec("insert into fp_lyb(fpdm,qshm,zzhm,lyrq,czy) values('0110','0000002O','00000030',"
            "'2026-11-01','y')");

    // The malformed numbers are ignored: only 00000001 counts as used, so 00000002 is next.
    EXPECT_EQ(forms::nextNumber(db.house, rollIid)->number, "00000002");
    const auto report =
        forms::rollReport(db.house, QDate(2026, 12, 1), QDate(2026, 12, 31), "0110");
    ASSERT_EQ(report.size(), 2u);
    const forms::RollUsage& u = report[0];
    EXPECT_EQ(u.roll.iid, rollIid);
    // Of the 100 numbers, only 00000001 is printed; the void on the full-width number counts as no
    // void, so 99 remain unused.
    EXPECT_EQ(u.received, 100);
    EXPECT_EQ(u.printed, 1);
    EXPECT_EQ(u.voided, 0);
    EXPECT_EQ(u.unused, 99);
    EXPECT_EQ(u.malformed, (QStringList{utf8("0000001２"), "0000001O"}));
    EXPECT_EQ(forms::malformedNote(u), utf8("号码格式不对：0000001２，0000001O"));
    const forms::RollUsage& bad = report[1];
    // A roll whose bounds are no numbers is flagged and counts nothing at all.
    EXPECT_TRUE(bad.malformedBounds);
    EXPECT_EQ(bad.received, 0);
    EXPECT_EQ(forms::malformedNote(bad), utf8("起止号码格式不对，未统计"));
    // That roll hands out no number and stands in the way of no new roll.
    EXPECT_FALSE(forms::nextNumber(db.house, bad.roll.iid));
    // The malformed roll does not block a new roll of the same code.
    EXPECT_GT(roll("0110", "00000101", "00000200"), 0);

    // Typed, such numbers are refused; full-width digits are kept as ASCII.
    EXPECT_THROW(forms::voidBlank(db.house, "0110", "0000001O", utf8("遗失"), utf8("张三")),
                 FormsError);
    // Full-width digits and the trailing space are read as the plain code 0110 and number
    // 00000003.
    forms::voidBlank(db.house, utf8("０１１０"), utf8("0000000３ "), utf8("遗失"), utf8("张三"));
    EXPECT_EQ(forms::numberHolder(db.house, "0110", "00000003")->voidKind, utf8("空白作废"));
    // The next number follows the highest number held: with 1 and 3 held it is 00000004, not the
    // free 00000002.
    EXPECT_EQ(forms::nextNumber(db.house, rollIid)->number, "00000004");
}

} // namespace
