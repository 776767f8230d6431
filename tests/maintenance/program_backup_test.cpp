/*
 * Drives the whole program window through the help tab's button instead of calling the backup code
 * directly. The test replaces the dialog's run with a hook that clicks the backup or restore
 * button, and replaces the file chooser and the confirmation answer, so nothing waits on a person.
 * After each step the invoice count, read from the kInvoiceSpan query, shows what the database
 * holds.
 */
#include "app/program_fixture.h"
#include "data/schema.h"
#include "data/statements.h"
#include "maintenance/ui/backup_dialog.h"
#include "app/help_tab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Gives -1 when the query returns no row, so a missing result never equals a real count in the
// checks below.
long long invoices(Tdbhouse& house) {
    Tdbhouse::Rows rows = house.read(sql::kInvoiceSpan);
    return rows.next() ? rows.value(QStringLiteral("expr1001")).toLongLong() : -1;
}

// Fills only what a save needs: the number, the parties, a date, the operator and one line with a
// name and an amount.
void typeInvoice(EntryTab& e, const QString& number) {
    e.Edit1->setText(number);
    e.Edit48->setText(QStringLiteral("00012345"));
    e.Edit6->setText(QStringLiteral("深圳市华强电子有限公司"));
    e.Edit3->setText(QStringLiteral("平安餐饮店"));
    e.Edit4->setText(QStringLiteral("福田区税务局"));
    e.Edit5->setText(QStringLiteral("2026-12-01"));
    e.ComboBox11->setEditText(QStringLiteral("系统管理员"));
    e.lines[0].name->setText(QStringLiteral("餐费"));
    e.lines[0].amount->setText(QStringLiteral("120.5"));
}

// The help tab's button opens the dialog; a backup and a restore through it leave a program
// that saves the next invoice, and a restore begins a new invoice on the entry tab.
TEST(ProgramBackup, InvoicesAreSavedAfterABackupAndAfterARestore) {
    Program p;
    ASSERT_TRUE(p.window->FormShow());
    EXPECT_TRUE(p.window->TabSheet4->SpeedButton36->isEnabled());
    typeInvoice(p.entry(), QStringLiteral("1001"));
    p.entry().BitBtn4Click();
    ASSERT_EQ(invoices(p.db.house), 1);

    const QString backup = p.db.program.file(QStringLiteral("backup/kbwDemo.mdb"));
    // The hook gets the dialog the button opened and presses BitBtn1, which must leave a backup at
    // the path checked next.
    p.window->runBackupDialog = [](QDialog& dialog) {
        static_cast<TFormxtbf&>(dialog).BitBtn1->click();
    };
    p.window->TabSheet4->SpeedButton36->click();
    ASSERT_TRUE(QFileInfo::exists(backup));
    typeInvoice(p.entry(), QStringLiteral("1002"));
    p.entry().BitBtn4Click();
    EXPECT_EQ(invoices(p.db.house), 2);

    // Typed but not saved: the restore must drop it and begin a new invoice, which the check on
    // Edit1 after the restore shows.
    typeInvoice(p.entry(), QStringLiteral("typed but not saved"));
    p.window->runBackupDialog = [&](QDialog& dialog) {
        auto& formxtbf = static_cast<TFormxtbf&>(dialog);
        formxtbf.chooseBackupFile = [&](QWidget*, const QString&) { return backup; };
        // One yes is queued before the click, for the question the restore asks before it goes on.
        p.prompt->answerQuestions({true});
        formxtbf.BitBtn2->click();
    };
    p.window->TabSheet4->SpeedButton36->click();
    // Back to 1 because the backup was taken when only 1001 was saved, so 1002 is gone.
    EXPECT_EQ(invoices(p.db.house), 1);
    EXPECT_NE(p.entry().Edit1->text(), QStringLiteral("typed but not saved"));
    typeInvoice(p.entry(), QStringLiteral("1003"));
    p.entry().BitBtn4Click();
    EXPECT_EQ(invoices(p.db.house), 2);
    // No message shown during the whole run may contain the error wording.
    for (const QString& text : p.prompt->texts())
        EXPECT_FALSE(text.contains(QStringLiteral("出错"))) << text.toStdString();
}

} // namespace
