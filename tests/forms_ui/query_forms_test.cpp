#include "forms/forms.h"
#include "forms_ui/shots.h"
#include "platform/ui/grid.h"
#include "query/invoice_query.h"
#include "query/invoices.h"
#include "query/ui/query_tab.h"
#include "query/xls_reader.h"

#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kCode = QStringLiteral("4401001");

// Three invoices of one code, numbered 00000001 to 00000003, totals 100, 20.5 and 7.
struct VoidFixture {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    QueryTab tab{db.house};

    VoidFixture() {
        const char* totals[] = {"100", "20.5", "7"};
        for (int i = 0; i < 3; ++i) {
            addInvoice(db.house, {kCode, QStringLiteral("2026-03-0%1").arg(i + 1),
                                  QStringLiteral("广州华泰商行"), QLatin1String(totals[i])});
        }
        // The fixture's invoices carry no number: each gets its own.
        const auto rows = db.rows(QStringLiteral("select iid from sw_djb order by iid"));
        for (size_t i = 0; i < rows.size(); ++i)
            db.exec(QStringLiteral("update sw_djb set fphm = :n, fphmr = :n where iid = :iid"),
                    {{QStringLiteral(":n"), QStringLiteral("0000000%1").arg(i + 1)},
                     {QStringLiteral(":iid"), rows[i].value(QStringLiteral("iid"))}});
        tab.operatorName = [] { return QStringLiteral("001"); };
        tab.openExport = [](const QString&) { return true; };
        tab.BitBtn7->click();
    }
    void select(int row) { tab.DBGrid1->setCurrentIndex(db.house.qdjcx.index(row, 2)); }
    qint64 currentIid() { return tab.DBGrid1->currentValue("iid").toLongLong(); }
    QString status(int row) {
        const int c = db.house.qdjcx.record().indexOf(QLatin1String(query::kStatusColumn));
        return db.house.qdjcx.value(row, c).toString();
    }
    // The result exported through 导出Excel and read back; none without python3-xlrd.
    auto exported() {
        const QString path = db.program.file(QStringLiteral("作废.xls"));
        tab.chooseExportFile = [path](QWidget*) { return std::optional<QString>(path); };
        tab.BitBtn9->click();
        return readWorkbook(path);
    }
};

} // namespace

// 作废 (Alt+V) asks a reason; the invoice stays, its row says 作废 in the last column and is
// struck out, the total leaves it out, the panel counts it, and the export carries the status
// after the other columns. Voiding it again is refused.
TEST(QueryForms, AVoidedInvoiceStaysShownStruckOutCountedAndOutOfTheTotal) {
    VoidFixture f;
    showActive(&f.tab, f.tab.DBGrid1);
    f.select(1);
    f.prompt->answerInputs({std::nullopt}); // cancelled: nothing happens
    press(Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(f.status(1), QString());
    f.prompt->answerInputs({QStringLiteral("开错金额")});
    press(Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(f.tab.recordCount->text(), QStringLiteral("3"));
    EXPECT_EQ(f.tab.amountTotal->text(), QStringLiteral("107"));
    EXPECT_EQ(f.tab.voidCount->text(), QStringLiteral("1"));
    EXPECT_EQ(f.status(1), QStringLiteral("作废"));
    EXPECT_EQ(f.status(0), QString());
    EXPECT_EQ(f.tab.DBGrid1->currentIndex().row(), 1); // the clerk keeps her place
    f.tab.resize(991, 600);
    keepShot(&f.tab, "query_tab_void");
    const auto held = forms::numberHolder(f.db.house, kCode, QStringLiteral("00000002"));
    ASSERT_TRUE(held && held->isVoid);
    EXPECT_EQ(held->reason, QStringLiteral("开错金额"));

    // Struck out (not by colour alone).
    auto* delegate = dynamic_cast<VoidedRows*>(f.tab.DBGrid1->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const auto struck = [&](int row) {
        QStyleOptionViewItem option;
        delegate->initStyleOption(&option, f.db.house.qdjcx.index(row, 2));
        return option.font.strikeOut();
    };
    EXPECT_TRUE(struck(1));
    EXPECT_FALSE(struck(0));

    f.prompt->clear();
    f.tab.voidButton->click();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("这张发票已经作废。")});

    // The export: the status column comes after the invoice's columns.
    const auto rows = f.exported();
    if (!rows)
        GTEST_SKIP() << "python3-xlrd is not installed";
    ASSERT_EQ(rows->size(), 4);
    EXPECT_EQ(rows->at(0).toArray().last().toArray().at(0).toString(), QStringLiteral("状态"));
}

// The export's status cells say 作废 for a voided invoice: the export reads the rows of the grid's
// model, which must end with the status as its pages do.
TEST(QueryForms, TheExportCarriesTheVoidInItsStatusColumn) {
    VoidFixture f;
    f.select(1);
    f.prompt->answerInputs({QStringLiteral("开错金额")});
    f.tab.voidButton->click();
    const auto rows = f.exported();
    if (!rows)
        GTEST_SKIP() << "python3-xlrd is not installed";
    ASSERT_EQ(rows->size(), 4);
    EXPECT_EQ(rows->at(2).toArray().last().toArray().at(0).toString(), QStringLiteral("作废"));
    EXPECT_EQ(rows->at(1).toArray().last().toArray().at(0).toString(), QString());
}

// Delete keeps the row in the audit table; a printed invoice's delete also offers to void its
// number, which then no invoice can take again. An unprinted one is not asked about.
TEST(QueryForms, DeletingAPrintedInvoiceOffersToVoidItsNumber) {
    VoidFixture f;
    f.select(0);
    forms::PrintLogEntry printed;
    printed.invoiceIid = f.currentIid();
    printed.code = kCode;
    printed.number = QStringLiteral("00000001");
    printed.printer = QStringLiteral("票据打印机");
    printed.time = QDateTime::currentDateTime();
    forms::logPrint(f.db.house, printed);
    f.prompt->answerQuestions({true, true});
    f.prompt->answerInputs({QStringLiteral("客户退票")});
    f.tab.BitBtn12->click();
    ASSERT_EQ(f.prompt->texts().size(), 3); // the question, the offer, the reason's box
    EXPECT_TRUE(f.prompt->texts().at(1).contains(QStringLiteral("已经打印过")));
    EXPECT_EQ(f.tab.recordCount->text(), QStringLiteral("2"));
    const auto held = forms::numberHolder(f.db.house, kCode, QStringLiteral("00000001"));
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(held->isVoid);
    EXPECT_EQ(held->reason, QStringLiteral("客户退票"));
    const auto deleted = forms::deletedInvoices(f.db.house);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].number, QStringLiteral("00000001"));
    EXPECT_EQ(deleted[0].deletedBy, QStringLiteral("001"));

    // Not printed: the one question of the Part, and the number is free again.
    f.prompt->clear();
    f.select(0);
    f.prompt->answerQuestions({true});
    f.tab.BitBtn12->click();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("您确定要删除此条记录吗？")});
    EXPECT_FALSE(forms::numberHolder(f.db.house, kCode, QStringLiteral("00000002")).has_value());
    EXPECT_EQ(forms::deletedInvoices(f.db.house).size(), 2u);
}
