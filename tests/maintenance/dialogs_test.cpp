/*
 * Tests that drive the backup dialog and the folder chooser through their widgets, key events and
 * handlers, checking what each one shows and does. ScriptedPrompt records every message box and
 * input box with its caption, text and kind, and answers questions and inputs from queued lists.
 * DialogFixture builds the dialog over the fixture's database. Restore tests replace the dialog's
 * chooseBackupFile callback so that no file dialog opens. The outcome is then read from the prompt
 * record, the dialog result, the databaseReplaced signal and the invoice numbers on disk.
 */
#include "backup_fixture.h"
#include "small_disk.h"

#include "maintenance/ui/backup_dialog.h"
#include "maintenance/ui/folder_chooser.h"
#include "platform/global.h"

#include "support/scripted_prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Types `text` key by key, as a keyboard with an input method would send it.
void type(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        // ASCII characters go as their upper-case code, which equals the Qt key code (for example
        // 'a' gives 0x41, Qt::Key_A), and any other character goes as Key_unknown. The event text
        // always carries the character itself, so '中' arrives as Key_unknown with text "中".
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // sendEvent delivers the press at once, so the field's text is already updated when type
        // returns. No key release is sent.
        QApplication::sendEvent(field, &press);
    }
}

// Members are built in declaration order after the BackupFixture base. The prompt scope therefore
// records from the dialog's construction on, and global exists before the dialog takes it.
struct DialogFixture : BackupFixture {
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormxtbf dialog{global, db.house};
};

TEST(BackupDialog, PathFieldStartsOnTheDefaultFolderAndTakesOnlyLettersAndDigits) {
    DialogFixture f;
    const QString defaultFolder = f.folder() + QStringLiteral("/backup");
    EXPECT_EQ(f.dialog.Edit1->text(), defaultFolder);
    EXPECT_FALSE(f.dialog.Edit1->isEnabled());
    EXPECT_FALSE(f.dialog.BitBtn4->isEnabled());

    f.dialog.RadioButton2->click();
    EXPECT_TRUE(f.dialog.Edit1->isEnabled());
    EXPECT_TRUE(f.dialog.BitBtn4->isEnabled());
    EXPECT_EQ(f.dialog.Edit1->text(), defaultFolder); // kept until the user changes it
    f.dialog.Edit1->clear();
    // Of "ab:\/. 中9Z-_", only a, b, 9 and Z may pass: the separators, dot, space, CJK character,
    // dash and underscore must all be dropped.
    type(f.dialog.Edit1, QStringLiteral("ab:\\/. 中9Z-_"));
    EXPECT_EQ(f.dialog.Edit1->text(), QStringLiteral("ab9Z"));
    QTest::keyClick(f.dialog.Edit1, Qt::Key_Backspace);
    EXPECT_EQ(f.dialog.Edit1->text(), QStringLiteral("ab9"));
    // A pasted path must leave the text as "ab9", so the clipboard cannot bring in characters that
    // typing refuses.
    QApplication::clipboard()->setText(QStringLiteral("/etc"));
    QTest::keyClick(f.dialog.Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.dialog.Edit1->text(), QStringLiteral("ab9"));

    // Going back to the default choice restores the default folder even after it was edited, and
    // disables the field and its button again.
    f.dialog.RadioButton1->click();
    EXPECT_EQ(f.dialog.Edit1->text(), defaultFolder);
    EXPECT_FALSE(f.dialog.Edit1->isEnabled());
    EXPECT_FALSE(f.dialog.BitBtn4->isEnabled());
}

TEST(BackupDialog, ArrowToTheChosenPathPutsTheKeyboardInThePathField) {
    DialogFixture f;
    f.dialog.show();
    // The window must be active for setFocus and the arrow key to move keyboard focus.
    QApplication::setActiveWindow(&f.dialog);
    f.dialog.RadioButton1->setFocus();
    QTest::keyClick(f.dialog.RadioButton1, Qt::Key_Down);
    // Lets any queued focus change run before focus is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.dialog.RadioButton2->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), f.dialog.Edit1);
    QTest::keyClick(f.dialog.Edit1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.dialog.BitBtn4);
}

TEST(BackupDialog, BackupSaysItsOutcomeUnderTheNoticeCaption) {
    DialogFixture f;
    f.dialog.RadioButton2->click();
    // A folder under the fixture folder that was never created.
    f.dialog.Edit1->setText(f.folder() + QStringLiteral("/no/such"));
    f.dialog.BitBtn1->click();
    ASSERT_EQ(f.prompt->shown().size(), 1u);
    EXPECT_EQ(f.prompt->shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(f.prompt->shown()[0].text, QStringLiteral("路径不存在，不能备份！"));
    // A refused backup leaves the dialog open rather than accepted.
    EXPECT_NE(f.dialog.result(), QDialog::Accepted);

    f.dialog.RadioButton1->click();
    f.dialog.BitBtn1->click();
    EXPECT_EQ(f.prompt->texts().last(), QStringLiteral("数据备份完毕"));
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(f.defaultBackup()));
}

TEST(BackupDialog, RestoreShowsWhatTheBackupHoldsAndActsOnlyOnYes) {
    DialogFixture f;
    // The backup holds only B1, and AFTER is saved after it, so a restore shows in the invoice
    // numbers.
    f.saveInvoice(QStringLiteral("B1"), QStringLiteral("2026-01-02"));
    f.dialog.BitBtn1->click();
    f.saveInvoice(QStringLiteral("AFTER"));
    QString offeredFolder;
    // Stands in for the file dialog: it records the folder offered and always picks the default
    // backup.
    f.dialog.chooseBackupFile = [&](QWidget*, const QString& folder) {
        offeredFolder = folder;
        return f.defaultBackup();
    };
    QSignalSpy replaced(&f.dialog, &TFormxtbf::databaseReplaced);

    // The first question is answered No: the database must keep both invoices and databaseReplaced
    // must not fire.
    f.prompt->answerQuestions({false});
    f.dialog.BitBtn2->click();
    EXPECT_EQ(offeredFolder, f.folder() + QStringLiteral("/backup"));
    const QString question = f.prompt->shown().back().text;
    EXPECT_EQ(f.prompt->shown().back().kind, platform::MessageKind::Question);
    // The question reports what the chosen backup holds: its count of invoices (here 1) and its
    // earliest invoice date.
    EXPECT_TRUE(question.contains(QStringLiteral("单据数：1 张"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("最早开票日期：2026-01-02")));
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"B1", "AFTER"}));
    EXPECT_EQ(replaced.count(), 0);

    f.prompt->answerQuestions({true});
    f.dialog.BitBtn2->click();
    EXPECT_TRUE(f.prompt->texts().last().startsWith(QStringLiteral("数据恢复完毕")));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(f.numbersIn(f.db.path()), QStringList{QStringLiteral("B1")});

    // A refused file is said and nothing else happens.
    f.dialog.chooseBackupFile = [&](QWidget*, const QString&) { return f.db.path(); };
    // Clears the record so that the size check below counts only this click's messages.
    f.prompt->clear();
    f.dialog.BitBtn2->click();
    ASSERT_EQ(f.prompt->shown().size(), 1u);
    EXPECT_EQ(f.prompt->shown()[0].text, QString::fromUtf8(maintenance::kBackupIsDatabase));
}

// Volumes that are refused as they are chosen, and the list goes back to the first one.
TEST(FolderChooser, VolumesThatCannotTakeABackupAreRefused) {
    ScriptedPrompt::Scope prompt;
    QTemporaryDir system, optical, usb;
    // A medium that mounts for writing but refuses every write, as a write-protected one does.
    SmallDisk locked("64k", true);
    QTemporaryDir lockedDir;
    QString lockedPath = locked.path();
    // When SmallDisk did not mount, a directory with mode 0555 (no write bit) is used instead.
    if (!locked.mounted()) {
        lockedPath = lockedDir.path();
        ::chmod(QFile::encodeName(lockedPath).constData(), 0555);
    }
    Tqdljfm chooser({{QStringLiteral("system"), system.path()},
                     {QStringLiteral("optical"), optical.path(), true, true},
                     {QStringLiteral("gone"), system.filePath(QStringLiteral("unplugged")), true},
                     {QStringLiteral("locked"), lockedPath, true},
                     {QStringLiteral("usb"), usb.path(), true}});
    // Combo index of each refused volume with the error it must raise.
    const struct {
        int index;
        const char* message;
    } refused[] = {
        {1, "光盘是只读的存储器，不能保存!"},
        {2, "驱动器内没有磁盘!"},
        {3, "软盘不可写，请检查软盘是否写保护!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.index);
        prompt->clear();
        chooser.DriveComboBox1->setCurrentIndex(c.index);
        // The change handler is called directly with the index, after the combo is moved to it.
        chooser.DriveComboBox1Change(c.index);
        ASSERT_EQ(prompt->shown().size(), 1u);
        EXPECT_EQ(prompt->shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompt->shown()[0].caption, QStringLiteral("澄沐软件提示"));
        EXPECT_EQ(prompt->shown()[0].kind, platform::MessageKind::Error);
        // After a refusal, both the list and the opened folder are back on the first volume.
        EXPECT_EQ(chooser.DriveComboBox1->currentIndex(), 0);
        EXPECT_EQ(chooser.openedFolder(), system.path());
    }
    prompt->clear();
    chooser.DriveComboBox1Change(4);
    EXPECT_TRUE(prompt->shown().empty());
    EXPECT_EQ(chooser.openedFolder(), usb.path());
    EXPECT_FALSE(QFileInfo::exists(usb.filePath(QStringLiteral("data")))); // the probe is gone
}

TEST(FolderChooser, NewFolderAndOkTakeTheOpenedFolder) {
    ScriptedPrompt::Scope prompt;
    QTemporaryDir volume;
    Tqdljfm chooser({{QStringLiteral("v"), volume.path()}});
    chooser.openFolder(volume.path());
    // Answers for four input boxes in order: a valid name, a name that climbs out of the folder, a
    // cancel, and an empty name.
    prompt->answerInputs(
        {QStringLiteral("备份2026"), QStringLiteral("../outside"), std::nullopt, QString()});
    for (int i = 0; i < 4; ++i)
        chooser.BitBtn1Click();
    EXPECT_TRUE(QFileInfo(volume.filePath(QStringLiteral("备份2026"))).isDir());
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(volume.path()).dir().filePath(QStringLiteral("outside"))));
    // Four input boxes, and a refusal of the name that climbs out only.
    ASSERT_EQ(prompt->shown().size(), 5u);
    EXPECT_EQ(prompt->shown()[0].caption, QStringLiteral("新建文件夹"));
    EXPECT_EQ(prompt->shown()[0].text, QStringLiteral("新文件夹名称："));
    // The refusal follows the second input box, so it sits at index 2 and the last two input boxes
    // are at 3 and 4.
    EXPECT_EQ(prompt->shown()[2].caption, QStringLiteral("澄沐软件提示"));
    EXPECT_EQ(prompt->shown()[2].kind, platform::MessageKind::Error);

    // Enter in the tree opens the highlighted folder and leaves the chooser open.
    chooser.show();
    chooser.DirectoryListBox1->setCurrentIndex(
        static_cast<QFileSystemModel*>(chooser.DirectoryListBox1->model())
            ->index(volume.filePath(QStringLiteral("备份2026"))));
    // Return on the highlighted folder opens it without closing the chooser.
    QTest::keyClick(chooser.DirectoryListBox1, Qt::Key_Return);
    EXPECT_EQ(chooser.openedFolder(), volume.filePath(QStringLiteral("备份2026")));
    EXPECT_TRUE(chooser.isVisible());
    chooser.BitBtn2Click();
    // BitBtn2Click ends the chooser with result 6 and reports the opened folder as chosen.
    EXPECT_EQ(chooser.result(), 6);
    EXPECT_EQ(chooser.chosenFolder(), volume.filePath(QStringLiteral("备份2026")));
}

} // namespace
