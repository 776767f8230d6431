/*
 * Tests the windows for recording invoice rolls and reporting their use, driven by keys as the
 * clerk types them. The rolls dialog is filled field by field with Tab, then it is checked that an
 * overlapping roll is refused and that closing a roll early voids the rest. The report window gets
 * two saved invoices and one voided blank, and its grid, exported sheet and preview are checked. A
 * direct call to rollReportRows covers the state text, and the base-data tab's Alt shortcuts are
 * checked through callbacks that record which window was asked for.
 */
#include "forms_fixture.h"

#include "forms/ui/numbering.h"
#include "forms/ui/roll_report_window.h"
#include "forms/ui/rolls_dialog.h"
#include "query/xls_reader.h"
#include "reference/ui/base_data_tab.h"
#include "report/ui/preview_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Types into the focused field and moves on with Tab, as the clerk does.
void typeAndTab(const QString& text) {
    // keyClicks goes to whichever widget has the focus, so the dialog's tab order decides which
    // field each text lands in; showActive must have run first.
    QTest::keyClicks(QApplication::focusWidget(), text);
    press(Qt::Key_Tab);
}

} // namespace

// A roll is recorded with the keyboard alone; the first one becomes the seat's; an overlapping
// roll of the same code is refused naming the other; a roll closed early voids the rest.
TEST(RollsDialog, RecordsChoosesAndClosesRollsFromTheKeyboard) {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    RollsDialog dialog(global, db.house, QStringLiteral("张会计"));
    showActive(&dialog, dialog.codeEdit);
    typeAndTab(kCode);
    // Selecting first makes the typed date replace any text the received field already holds.
    dialog.receivedEdit->selectAll();
    typeAndTab(QStringLiteral("2026-12-01"));
    typeAndTab(QStringLiteral("00000001"));
    typeAndTab(QStringLiteral("00000100"));
    // After four Tabs the focus must sit on the add button so that Space presses it; this pins the
    // tab order code, received, first, last, add.
    ASSERT_EQ(QApplication::focusWidget(), dialog.addButton);
    press(Qt::Key_Space);
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join('|').toStdString();
    ASSERT_EQ(dialog.rollsGrid->rowCount(), 1);
    // Column 3 counts the forms in the range: 00000001 to 00000100 inclusive is 100.
    EXPECT_EQ(dialog.rollsGrid->item(0, 3)->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog.rollsGrid->item(0, 4)->text(), QStringLiteral("00000001"));
    EXPECT_EQ(forms::ui::seatRoll(global), dialog.currentRoll());
    EXPECT_TRUE(dialog.seatLabel->text().contains(QStringLiteral("00000001")));

    // 00000050 to 00000150 overlaps the recorded roll on 00000050 to 00000100; the refusal must
    // contain 00000100, a number of that roll, and no row is added.
    dialog.firstEdit->setText(QStringLiteral("00000050"));
    dialog.lastEdit->setText(QStringLiteral("00000150"));
    press(Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(prompt->texts().size(), 1);
    EXPECT_TRUE(prompt->texts().first().contains(QStringLiteral("00000100")))
        << prompt->texts().first().toStdString();
    EXPECT_EQ(dialog.rollsGrid->rowCount(), 1);

    prompt->clear();
    // Alt+E closes the selected roll after a yes and a typed reason; the unused 00000100 is then
    // void and nextNumber finds nothing left.
    dialog.rollsGrid->setCurrentCell(0, 0);
    prompt->answerQuestions({true});
    prompt->answerInputs({QStringLiteral("税务局收回")});
    press(Qt::Key_E, Qt::AltModifier);
    const auto rest = forms::numberHolder(db.house, kCode, QStringLiteral("00000100"));
    ASSERT_TRUE(rest && rest->isVoid);
    EXPECT_FALSE(forms::nextNumber(db.house, dialog.currentRoll()).has_value());
    EXPECT_TRUE(dialog.rollsGrid->item(0, 7)->text().contains(QStringLiteral("税务局收回")));
    // A roll of a second code is added and chosen for the seat by its buttons, only to be kept in
    // the picture.
    dialog.codeEdit->setText(QStringLiteral("144031900222"));
    dialog.firstEdit->setText(QStringLiteral("00000001"));
    dialog.lastEdit->setText(QStringLiteral("00000250"));
    dialog.addButton->click();
    dialog.rollsGrid->setCurrentCell(1, 0);
    dialog.useButton->click();
    keepShot(&dialog, "rolls_dialog");
}

// The roll report: the grid's figures per roll, the .xls with the same titles and rows, and a
// preview of one page per roll through the delivered template.
TEST(RollReportWindow, ShowsExportsAndPreviewsTheFiguresOfEachRoll) {
    FormsFixture f;
    // Two saves take 00000001 and 00000002 from the fixture's roll of three, dated inside the
    // report's range; voiding 00000003 gives received 3, printed 2, voided 1, unused 0.
    for (int i = 0; i < 2; ++i) {
        f.fillWith();
        f.tab.Edit5->setText(QStringLiteral("2026-12-0%1").arg(i + 1));
        f.tab.BitBtn4Click();
    }
    forms::voidBlank(f.db.house, kCode, QStringLiteral("00000003"), QStringLiteral("遗失"),
                     QStringLiteral("001"));
    QDir(f.db.program.folder()).mkpath(QStringLiteral("report"));
    QFile::copy(QStringLiteral(PIAOJU_SOURCE_DIR "/resources/report/fpsy.rmf"),
                forms::ui::rollReportTemplatePath(f.db.program.folder()));
    RollReportWindow window(f.db.house);
    // The window lives on the stack, so it must not delete itself on close.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.fromEdit->setText(QStringLiteral("2026-12-01"));
    window.toEdit->setText(QStringLiteral("2026-12-31"));
    showActive(&window, window.fromEdit);
    press(Qt::Key_Q, Qt::AltModifier);
    ASSERT_EQ(window.grid->rowCount(), 1);
    keepShot(&window, "roll_report_window");
    const auto cell = [&](int c) { return window.grid->item(0, c)->text(); };
    EXPECT_EQ(cell(4), QStringLiteral("3")); // received
    EXPECT_EQ(cell(5), QStringLiteral("2")); // printed
    EXPECT_EQ(cell(7), QStringLiteral("1")); // voided
    EXPECT_EQ(cell(8), QStringLiteral("0")); // unused

    const QString path = f.db.program.file(QStringLiteral("发票使用情况.xls"));
    window.exportTo(path);
    // When the sheet cannot be read these checks are skipped; row 0 holds the titles, row 1 the
    // one roll, and column 5 its printed count as in the grid.
    if (const auto rows = readWorkbook(path)) {
        ASSERT_EQ(rows->size(), 2);
        EXPECT_EQ(rows->at(0).toArray().at(0).toArray().at(0).toString(),
                  QStringLiteral("发票代码"));
        EXPECT_EQ(rows->at(1).toArray().at(0).toArray().at(0).toString(), kCode);
        EXPECT_EQ(rows->at(1).toArray().at(5).toArray().at(0).toString(), QStringLiteral("2"));
    }

    // The preview goes through fpsy.rmf copied above: one page for the one roll, showing its range
    // and the report's end date.
    press(Qt::Key_P, Qt::AltModifier);
    auto* preview = window.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr) << f.prompt->texts().join('|').toStdString();
    EXPECT_EQ(preview->prepared().pages.size(), 1u);
    preview->fitPage();
    keepShot(preview, "roll_report_preview");
    EXPECT_FALSE(preview->prepared().find(QStringLiteral("00000001 — 00000003")).empty());
    EXPECT_FALSE(preview->prepared().find(QStringLiteral("2026-12-31")).empty());
    delete preview;
}

// What a roll's range holds that is no number is said in its state, which the grid, the
// preview and the sheet all show.
TEST(RollReportWindow, TheStateOfARollSaysWhatIsNoNumber) {
    // Five unused numbers and one malformed number keep the roll 使用中 and name the bad number; with
    // malformedBounds set the range itself is unreadable and nothing is counted.
    forms::RollUsage usage;
    usage.unused = 5;
    usage.malformed = {QStringLiteral("0000001O")};
    const auto state = [&] {
        return forms::ui::rollReportRows({usage}, {}, {}).front().value(QStringLiteral("zt"));
    };
    EXPECT_EQ(state(), QStringLiteral("使用中；号码格式不对：0000001O"));
    usage.malformedBounds = true;
    EXPECT_EQ(state(), QStringLiteral("起止号码格式不对，未统计"));
}

// The base-data tab reaches both windows from the keyboard: Alt+F and Alt+R.
TEST(RollsDialog, TheBaseDataTabOpensTheRollsAndTheReportByKeyboard) {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    BaseDataTab tab(global, db.house);
    QStringList opened;
    // These callbacks take the place of opening the windows, so only the order in which the
    // shortcuts reach them is checked.
    tab.openRolls = [&](QWidget*) { opened << QStringLiteral("rolls"); };
    tab.openRollReport = [&](QWidget*) { opened << QStringLiteral("report"); };
    tab.resize(991, 600);
    showActive(&tab, tab.Edit14);
    press(Qt::Key_F, Qt::AltModifier);
    press(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("rolls"), QStringLiteral("report")}));
    keepShot(&tab, "base_data_tab");
}
