/*
 * Checks the choose buttons of the entry tab and the cashier list it shares with the base-data
 * tab. Program supplies a logged-in main window over a test database. Rows are inserted into
 * sw_dwmcb and sw_jyxmb with raw SQL, then BitBtn13 or a line's pick button is clicked. Where a
 * lookup dialog should open, onModal is set up before the click, and its lambda drives that
 * dialog.
 */
#include "reference/ui/base_data_tab.h"
#include "reference/ui/lookups.h"

#include "app/program_fixture.h"
#include "reference/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(EntryPicks, ChooseButtonsFillThePayerAndTheItemLines) {
    Program p;
    p.db.exec(
        QStringLiteral("insert into sw_dwmcb(dwmc,pyzjh,bh) values('华强电子','hqdz','4403')"));
    // Each string closes and reopens the quotes, so one %1 fills four values: name, initials,
    // model and unit. For example, the first string gives values('餐费', 'cf', '小', '份').
    for (const char* item : {"餐费', 'cf', '小', '份", "住宿费', 'zsf', '标间', '晚"})
        p.db.exec(QStringLiteral("insert into sw_jyxmb(jyxm,pyzjh,gg,dw) values('%1')")
                      .arg(QString::fromUtf8(item)));
    EntryTab& e = p.entry();
    EXPECT_TRUE(e.BitBtn13->isEnabled());
    for (const ItemLine& line : e.lines)
        EXPECT_TRUE(line.pick->isEnabled());

    // One payer: taken at once.
    e.BitBtn13->click();
    // With a single payer row, no dialog is expected: Edit6 gets the name and Edit49 the bh value.
    EXPECT_EQ(e.Edit6->text(), QStringLiteral("华强电子"));
    EXPECT_EQ(e.Edit49->text(), QStringLiteral("4403"));

    // Two items: the dialog, typed initials and Enter.
    onModal<TFormdcsp>([](TFormdcsp& d) {
        // The initials are typed on the grid and Return goes to Edit1. The expected pick is the
        // row whose initials are zsf.
        QTest::keyClicks(d.DBGrid1, QStringLiteral("zs"));
        QTest::keyClick(d.Edit1, Qt::Key_Return);
    });
    e.lines[2].pick->click();
    EXPECT_EQ(e.lines[2].name->text(), QStringLiteral("住宿费"));
    EXPECT_EQ(e.lines[2].model->text(), QStringLiteral("标间"));
    EXPECT_EQ(e.lines[2].unit->text(), QStringLiteral("晚"));
    // Only the line whose button was clicked changes.
    EXPECT_TRUE(e.lines[0].name->text().isEmpty());

    // Cancelled: the line stays as it was.
    onModal<TFormdcsp>([](TFormdcsp& d) { d.BitBtn2->click(); });
    e.lines[2].pick->click();
    EXPECT_EQ(e.lines[2].name->text(), QStringLiteral("住宿费"));
    // Neither the pick nor the cancel should raise any message.
    EXPECT_TRUE(p.prompt->texts().isEmpty());
}

// Saving a new operator with SpeedButton17 on TabSheet3 should refill ComboBox11 on the entry tab.
// The list should then hold two names with the new one second, and the text typed there beforehand
// should be gone.
TEST(EntryPicks, AnOperatorAddedOnTheBaseDataTabJoinsTheCashierList) {
    Program p;
    BaseDataTab& tab = *p.window->TabSheet3;
    // refresh loads the tab before its fields are filled in.
    tab.refresh();
    p.entry().ComboBox11->setEditText(QStringLiteral("typed"));
    tab.Edit17->setText(QStringLiteral("张三"));
    tab.Edit18->setText(QStringLiteral("101"));
    tab.ComboBox3->setEditText(QStringLiteral("收款员"));
    tab.Edit19->setText(QStringLiteral("pw"));
    tab.Edit20->setText(QStringLiteral("pw"));
    tab.SpeedButton17->click();
    QComboBox* cashiers = p.entry().ComboBox11;
    ASSERT_EQ(cashiers->count(), 2);
    EXPECT_EQ(cashiers->itemText(1), QStringLiteral("张三"));
    EXPECT_TRUE(cashiers->currentText().isEmpty());
}

// Keyboard only: Enter on "选择", Enter on the highlighted row; the typing goes on at the next
// field, never back on "选择", where another Enter would open the lookup again.
TEST(EntryPicks, AfterAPickTheKeyboardGoesOnAtTheNextField) {
    Program p;
    // Two payers, so the payer button has to open the lookup instead of taking a row at once.
    for (const char* payer : {"华强电子', 'hqdz', '4403", "中华书局', 'zhsj', '1101"})
        p.db.exec(QStringLiteral("insert into sw_dwmcb(dwmc,pyzjh,bh) values('%1')")
                      .arg(QString::fromUtf8(payer)));
    for (const char* item : {"餐费', 'cf', '小', '份", "住宿费', 'zsf', '标间', '晚"})
        p.db.exec(QStringLiteral("insert into sw_jyxmb(jyxm,pyzjh,gg,dw) values('%1')")
                      .arg(QString::fromUtf8(item)));
    p.window->show();
    // The window is shown and its events processed so that activation and focus work for the key
    // events below.
    QCoreApplication::processEvents();
    EntryTab& e = p.entry();
    // Gives the button focus as Tab would and presses Return, then processes events so the pick
    // and any focus move settle before the checks.
    const auto enterOn = [&](QPushButton* button) {
        QApplication::setActiveWindow(p.window.get());
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QCoreApplication::processEvents();
    };

    // Return on the grid takes its current row, and the first listed payer is expected.
    onModal<TFormdcdwxx>([](TFormdcdwxx& d) { QTest::keyClick(d.DBGrid1, Qt::Key_Return); });
    enterOn(e.BitBtn13);
    EXPECT_EQ(e.Edit6->text(), QStringLiteral("华强电子"));
    // Focus should land on Edit49, the field after the payer, not back on BitBtn13.
    EXPECT_EQ(p.window->focusWidget(), e.Edit49);

    const ItemLine& line = e.lines[1];
    onModal<TFormdcsp>([](TFormdcsp& d) { QTest::keyClick(d.DBGrid1, Qt::Key_Return); });
    enterOn(line.pick);
    EXPECT_EQ(line.name->text(), QStringLiteral("餐费"));
    // After an item pick, focus should go on to the line's amount field.
    EXPECT_EQ(p.window->focusWidget(), line.amount);
}
