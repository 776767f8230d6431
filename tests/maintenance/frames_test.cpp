// The maintenance dialogs as the keyboard and the window manager meet them.

#include "backup_fixture.h"

#include "maintenance/ui/backup_dialog.h"
#include "platform/ui/date_picker.h"
#include "maintenance/ui/folder_chooser.h"
#include "platform/global.h"

#include "support/scripted_prompt.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Makes the working folder `path` for the scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& path) : previous_(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    ~WorkingFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

} // namespace

// The chooser opens its tree at the folder its "当前文件夹" line names, highlighted and in
// view, deep down a volume full of folders.
TEST(FolderChooser, OpensTheTreeAtTheCurrentFolderHighlightedAndInView) {
    ScriptedPrompt::Scope prompt;
    QTemporaryDir volume;
    QString deep = volume.path();
    for (const char* level : {"m", "n", "p"}) {
        for (int i = 0; i < 30; ++i)
            QDir(deep).mkdir(
                QStringLiteral("%1%2").arg(QLatin1String(level)).arg(i, 2, 10, QLatin1Char('0')));
        deep += QStringLiteral("/%1%2").arg(QLatin1String(level)).arg(25);
    }
    WorkingFolder working(deep);
    Tqdljfm chooser({{QStringLiteral("v"), volume.path()}});
    // The tree may be read before the dialog is on the screen.
    QTest::qWait(500);
    chooser.show();
    QApplication::setActiveWindow(&chooser);
    EXPECT_EQ(chooser.openedFolder(), deep);
    EXPECT_TRUE(chooser.Label1->text().endsWith(deep));
    QTreeView* tree = chooser.DirectoryListBox1;
    const auto* folders = static_cast<QFileSystemModel*>(tree->model());
    const auto shown = [&] {
        const QModelIndex current = tree->currentIndex();
        return folders->filePath(current) == deep &&
               tree->viewport()->rect().contains(tree->visualRect(current));
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 10000));
    // It stays so once the whole tree is read and sorted.
    QTest::qWait(300);
    EXPECT_TRUE(shown());
    EXPECT_EQ(QApplication::focusWidget(), tree);
}

// Alt and the underlined letter reach the chooser's "新建文件夹" and the backup dialog's two
// choices.
TEST(MaintenanceKeyboard, NewFolderAndTheBackupChoicesHaveShortcuts) {
    BackupFixture f;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormxtbf dialog(global, f.db.house);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // A shortcut clicks its button the way a mouse does, a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.RadioButton2->isChecked(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.RadioButton1->isChecked(); }));
    dialog.hide();

    QTemporaryDir volume;
    Tqdljfm chooser({{QStringLiteral("v"), volume.path()}});
    chooser.show();
    chooser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    prompt->answerInputs({std::nullopt});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt->shown().empty(); }));
    ASSERT_EQ(prompt->shown().size(), 1u);
    EXPECT_EQ(prompt->shown()[0].caption, QStringLiteral("新建文件夹"));
}

// A dialog with a fixed frame cannot be resized, so that no window manager gives it a resize
// border: its smallest and largest sizes are its size once shown.
TEST(MaintenanceKeyboard, DialogsWithAFixedFrameHaveOneSize) {
    BackupFixture f;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    TFormxtbf backup(global, f.db.house);
    QTemporaryDir volume;
    Tqdljfm chooser({{QStringLiteral("v"), volume.path()}});
    TBrDateForm picker;
    for (QDialog* dialog : {static_cast<QDialog*>(&backup), static_cast<QDialog*>(&chooser),
                            static_cast<QDialog*>(&picker)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->minimumSize(), dialog->size());
        EXPECT_EQ(dialog->maximumSize(), dialog->size());
        dialog->hide();
    }
}
