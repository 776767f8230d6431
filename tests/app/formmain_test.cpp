/*
 * Drives the main window through the Program fixture, which brings settings text, a test database
 * and a scripted prompt. FormShow runs the first showing. The tests then read the entry, query and
 * base-data tabs, switch tabs through pg1 to trigger each tab's refresh, and press buttons through
 * their Click methods. The last test walks every widget of the main window and of a login dialog
 * and requires an accessible name from each visible input.
 */
#include "app/formdl.h"
#include "app/formmain.h"
#include "invoice/ui/entry_tab.h"
#include "platform/dates.h"
#include "platform/encoding.h"
#include "platform/global.h"
#include "query/ui/query_tab.h"
#include "reference/ui/base_data_tab.h"

#include "program_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every item text in list order, which can differ from what currentText shows.
QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Hidden by the program itself, not merely on a tab that is not in front.
bool hiddenForGood(QWidget* w, QWidget* top) {
    // Walks from w up to, but not including, top. A widget hidden as a QStackedWidget page (a tab
    // page behind the one in front) does not count; any other hidden widget on the way does.
    for (; w && w != top; w = w->parentWidget()) {
        const bool tabPage = w->parentWidget() && w->parentWidget()->inherits("QStackedWidget");
        if (w->isHidden() && !tabPage)
            return true;
    }
    return false;
}

} // namespace

TEST(MainWindow, FirstShowingFillsTheEntryTabFromSettingsAndDatabase) {
    Program p("[judge]\nstr_skr=张三\nstr_skdw=某某餐饮有限公司\nstr_swdjh=某区税务局\nstr_jqbm=7\n"
              "strskfbh=91110000\nstrfpdm=1234\nstr_hylb=餐饮业\n");
    // One item in the table, so the item box lists exactly that one.
    p.db.exec(QStringLiteral("insert into sw_jyxmb(jyxm) values('餐费')"));
    ASSERT_TRUE(p.window->FormShow());
    EntryTab& e = p.entry();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(e.Edit5->text(), platform::dateText(today));
    // The query range defaults to the thirty days ending today.
    EXPECT_EQ(p.window->TabSheet2->Edit11->text(), platform::dateText(today.addDays(-30)));
    EXPECT_EQ(p.window->TabSheet2->Edit12->text(), platform::dateText(today));
    EXPECT_TRUE(e.Edit1->text().isEmpty()); // the reset fills it, the first showing does not
    EXPECT_EQ(e.Edit3->text(), QStringLiteral("某某餐饮有限公司"));
    EXPECT_EQ(e.Edit4->text(), QStringLiteral("某区税务局"));
    EXPECT_EQ(e.Edit2->text(), QStringLiteral("7"));
    EXPECT_EQ(e.Edit50->text(), QStringLiteral("91110000"));
    // The payment method is not among the settings, so this value comes from the program itself.
    EXPECT_EQ(e.Edit51->text(), QStringLiteral("现金"));
    EXPECT_EQ(e.Edit57->text(), QStringLiteral("餐饮业"));
    // The list comes from the operators table, while the shown text is the stored name, which need
    // not be in the list.
    EXPECT_EQ(items(e.ComboBox11), QStringList{QStringLiteral("系统管理员")});
    EXPECT_EQ(e.ComboBox11->currentText(), QStringLiteral("张三"));
    EXPECT_EQ(items(e.ComboBox22), QStringList{QStringLiteral("餐费")});
    for (const ItemLine& line : e.lines)
        EXPECT_EQ(line.amount->text(), QStringLiteral("0"));
    EXPECT_TRUE(e.Edit45->text().isEmpty());
    EXPECT_EQ(e.Edit8->text(), QStringLiteral("圆整"));
    // Shows "0" because no invoice has been stored yet.
    EXPECT_EQ(e.editiid->text(), QStringLiteral("0"));
    EXPECT_EQ(p.window->pg1->currentWidget(), &e);
    EXPECT_EQ(p.window->windowTitle(), platform::applicationTitle());
    EXPECT_EQ(p.window->focusWidget(), e.Edit1); // the clerk types the first invoice at once
    EXPECT_TRUE(p.prompt->texts().isEmpty());

    // The reset differs in two fields: the invoice code and the industry category.
    e.Edit6->setText(QStringLiteral("付款人"));
    e.BitBtn1Click();
    EXPECT_EQ(e.Edit1->text(), QStringLiteral("1234"));
    EXPECT_TRUE(e.Edit57->text().isEmpty());
    EXPECT_TRUE(e.Edit6->text().isEmpty());
    EXPECT_EQ(e.Edit8->text(), QStringLiteral("圆整"));
}

TEST(MainWindow, EmptyOperatorTableLeavesTheCashierListEmptyWithTheStoredName) {
    Program p("[Judge]\nstr_skr=李四\n");
    // With the operators table emptied, the box holds no items but still shows the stored name.
    p.db.exec(QStringLiteral("delete from zgxxb"));
    ASSERT_TRUE(p.window->FormShow());
    EXPECT_EQ(p.entry().ComboBox11->count(), 0);
    EXPECT_EQ(p.entry().ComboBox11->currentText(), QStringLiteral("李四"));
}

TEST(MainWindow, LeavingAtTheLoginEndsTheFirstShowing) {
    Program p;
    // A login that returns false stands for the clerk leaving, and FormShow then reports failure.
    p.window->runLogin = [] { return false; };
    EXPECT_FALSE(p.window->FormShow());
}

TEST(MainWindow, BaseDataTabShowsCurrentRowsAndSavedVariablesEachTimeItOpens) {
    Program p("[Judge]\nstrbl1=甲\n");
    ASSERT_TRUE(p.window->FormShow());
    BaseDataTab& base = *p.window->TabSheet3;
    p.window->pg1->setCurrentWidget(&base);
    EXPECT_EQ(p.db.house.qdw.rowCount(), 0);
    EXPECT_EQ(p.db.house.qyg.rowCount(), 1);
    EXPECT_EQ(base.Edit52->text(), QStringLiteral("甲"));

    // The unsaved text and a new payer row test both halves of the refresh: the saved variable
    // replaces the typed text, and the payer query is rerun.
    base.Edit52->setText(QStringLiteral("typed, not saved"));
    p.db.exec(QStringLiteral("insert into sw_dwmcb(dwmc,pyzjh) values('某公司','MGS')"));
    // Leaving the tab and coming back is what triggers the refresh.
    p.window->pg1->setCurrentWidget(p.window->TabSheet1);
    p.window->pg1->setCurrentWidget(&base);
    EXPECT_EQ(p.db.house.qdw.rowCount(), 1);
    EXPECT_EQ(base.Edit52->text(), QStringLiteral("甲"));

    base.Edit53->setText(QStringLiteral("乙"));
    base.BitBtn24Click();
    EXPECT_EQ(p.prompt->texts(), QStringList{QStringLiteral("保存成功！")});
    // A fresh TGlobal reads the file anew, so the value was written when the button was clicked.
    EXPECT_EQ(TGlobal().strbl2, QStringLiteral("乙")); // on disk at once
}

TEST(MainWindow, VariablesSaveReportsAnUnwritableFileWithoutSuccess) {
    ScriptedPrompt::Scope prompt;
    TestDatabase db;
    // The file cannot be written there, so only the write error is prompted and no success message
    // follows.
    TGlobal global(QStringLiteral("/proc/piaoju"));
    BaseDataTab base(global, db.house);
    base.BitBtn24Click();
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("Unable to write to /proc/piaoju.ini")});
}

TEST(MainWindow, QueryTabRunsTheQueryWhenBroughtToTheFront) {
    Program p;
    ASSERT_TRUE(p.window->FormShow());
    const QString today = platform::todayText();
    // Only the invoice dated today falls in the default thirty-day range, so the count is 1 and
    // the total 10.5.
    p.db.exec(QStringLiteral(
                  "insert into sw_djb(jdph,kprq,je,fkdw,fkdwpyzjh) values('001',:d,10.5,'甲','J')"),
              {{":d", today}});
    p.db.exec(QStringLiteral(
        "insert into sw_djb(jdph,kprq,je,fkdw,fkdwpyzjh) values('002','2000-01-01',99,'乙','Y')"));
    p.window->pg1->setCurrentWidget(p.window->TabSheet2);
    EXPECT_EQ(p.window->TabSheet2->recordCount->text(), QStringLiteral("1"));
    EXPECT_EQ(p.window->TabSheet2->amountTotal->text(), QStringLiteral("10.5"));
}

TEST(MainWindow, EveryInputAndButtonHasAnAccessibleName) {
    Program p;
    ASSERT_TRUE(p.window->FormShow());
    TFormdl login(*p.global, p.db.house);
    // Both the main window and a separately created login dialog are walked.
    for (QWidget* top : {static_cast<QWidget*>(p.window.get()), static_cast<QWidget*>(&login)}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QAbstractButton*>(w) || qobject_cast<QTableView*>(w);
            // Children of line edits, combo boxes and table views are inner parts of those widgets
            // and are reached through them.
            if (!input || hiddenForGood(w, top) || qobject_cast<QLineEdit*>(w->parentWidget()) ||
                qobject_cast<QComboBox*>(w->parentWidget()) ||
                qobject_cast<QTableView*>(w->parentWidget()))
                continue;
            // A widget without an interface fails this test outright rather than being skipped.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
                << w->metaObject()->className() << ' ' << w->objectName().toStdString() << " in "
                << w->parentWidget()->metaObject()->className();
        }
    }
    // Labelled fields are announced by their label.
    EXPECT_EQ(p.entry().Edit6->accessibleName(), QStringLiteral("付款方名称"));
    EXPECT_EQ(p.entry().lines[2].amount->accessibleName(), QStringLiteral("金额3"));
    EXPECT_EQ(login.Edit1->accessibleName(), QStringLiteral("密码"));
}
