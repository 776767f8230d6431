// The program's start before its first window: the command line, the program folder chosen,
// made and laid out, and Qt's own dialogs in Chinese.

#include "app/command_line.h"
#include "app/program_start.h"
#include "app/qt_translations.h"
#include "platform/program_folder.h"

#include "support/files.h"
#include "support/scripted_prompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

using Action = CommandLine::Action;

// Each case lists the arguments after the program name and what readCommandLine should give. The
// value after --folder is taken as it stands, even "--help". A help flag after a folder still
// wins, and a second --folder keeps the first value and reports a problem.
TEST(CommandLine, FolderHelpVersionAndWhatIsWrong) {
    struct Case {
        QStringList args;
        Action action;
        QString folder;
        QString problem;
    };
    const Case cases[] = {
        {{}, Action::Run, {}, {}},
        {{"--folder", "/srv/piaoju"}, Action::Run, "/srv/piaoju", {}},
        {{"--folder=/srv/piaoju"}, Action::Run, "/srv/piaoju", {}},
        {{"--folder", "--help"}, Action::Run, "--help", {}}, // a folder may have any name
        {{"--help"}, Action::Help, {}, {}},
        {{"--folder", "x", "-h"}, Action::Help, "x", {}},
        {{"-v"}, Action::Version, {}, {}},
        {{"--folder"}, Action::Wrong, {}, "选项 --folder 后面缺少文件夹。"},
        {{"--folder="}, Action::Wrong, {}, "选项 --folder 后面缺少文件夹。"},
        {{"--folder", "a", "--folder", "b"}, Action::Wrong, "a", "选项 --folder 只能给一次。"},
        {{"--colour"}, Action::Wrong, {}, "不认识的选项：--colour"},
        {{"invoice.xls"}, Action::Wrong, {}, "多余的参数：invoice.xls"},
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.args);
        // The joined arguments name the failing case in each report.
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(line.action, c.action) << what;
        EXPECT_EQ(line.folder, c.folder) << what;
        EXPECT_EQ(line.problem, c.problem) << what;
    }
}

// helpOrVersion works on raw argc/argv before any QApplication. Qt's own options such as
// "-platform offscreen" do not hide a later --help, and a folder value spelled like a flag gives
// nullopt.
TEST(CommandLine, HelpAndVersionAreFoundBeforeAnyApplicationExists) {
    const char* help[] = {"piaoju", "-platform", "offscreen", "--help"};
    EXPECT_EQ(helpOrVersion(4, help), Action::Help);
    const char* version[] = {"piaoju", "--version"};
    EXPECT_EQ(helpOrVersion(2, version), Action::Version);
    const char* folderNamedHelp[] = {"piaoju", "--folder", "--help"};
    EXPECT_EQ(helpOrVersion(3, folderNamedHelp), std::nullopt);
    const char* plain[] = {"piaoju"};
    EXPECT_EQ(helpOrVersion(1, plain), std::nullopt);

    EXPECT_TRUE(usageText().startsWith(QStringLiteral("用法：piaoju [--folder 文件夹]")));
    EXPECT_TRUE(usageText().contains(QStringLiteral("PIAOJU_HOME")));
    EXPECT_TRUE(usageText().contains(QStringLiteral("退出状态：0 正常结束；1 ")));
    // PIAOJU_VERSION is a string macro that the compiler joins to the surrounding literal.
    EXPECT_TRUE(versionText().startsWith(QStringLiteral("piaoju " PIAOJU_VERSION "\n")));
}

namespace {

// The program folder chosen at start is put back at the end of each test.
struct StartFixture : testing::Test {
    // Resetting to an empty folder keeps one test's choice out of the next. The prompt scope and
    // the temporary root are destroyed after this body runs.
    ~StartFixture() override { platform::setProgramFolder({}); }
    QTemporaryDir root;
    ScriptedPrompt::Scope prompt;
};

} // namespace

// The folder is two levels below root and does not exist yet. prepareProgramFolder has to create
// it, make it the program folder, and put kbwDemo.mdb, a backup folder and the settings file in
// it, without any message.
TEST_F(StartFixture, AFolderOfTheCommandLineIsMadeAndLaidOutOnItsFirstUse) {
    const QString folder = root.filePath(QStringLiteral("shop/piaoju"));
    ASSERT_TRUE(prepareProgramFolder(folder));
    EXPECT_EQ(platform::programFolder(), folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("kbwDemo.mdb"))));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("backup"))).isDir());
    // The settings file is named after the executable, in the folder chosen.
    const QString settings = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(settings + QStringLiteral(".ini"))));
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join('\n').toStdString();
}

TEST_F(StartFixture, PiaojuHomeNamesTheFolderWhenTheCommandLineDoesNot) {
    const QString folder = root.filePath(QStringLiteral("from-env"));
    qputenv("PIAOJU_HOME", QFile::encodeName(folder));
    // An empty argument falls back to PIAOJU_HOME. The variable is unset before any assertion, so
    // a failing test does not leave it set for the tests after it.
    const bool prepared = prepareProgramFolder({});
    qunsetenv("PIAOJU_HOME");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(platform::programFolder(), folder);
}

// A plain file stands where a parent folder should be, so the path beneath it cannot be made. One
// Error message naming the path is expected.
TEST_F(StartFixture, AFolderThatCannotServeIsSaidInChineseWithItsPathAndNothingIsMade) {
    const QString file = root.filePath(QStringLiteral("not-a-folder"));
    writeFile(file, "x");
    const QString wanted = file + QStringLiteral("/piaoju");
    EXPECT_FALSE(prepareProgramFolder(wanted));
    ASSERT_EQ(prompt->shown().size(), 1u);
    EXPECT_EQ(prompt->shown()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(
        prompt->shown()[0].text.contains(QStringLiteral("无法建立数据文件夹“%1”").arg(wanted)));
    // Only the file the test wrote may remain under root.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("not-a-folder")});
}

namespace {

// Qt's translations stay loaded for one test only.
struct QtChinese : testing::Test {
    // loaded records whether Qt's Chinese catalogue was found and installed. The first test
    // asserts on it before checking any text.
    QtChinese() { loaded = loadQtTranslations(*QCoreApplication::instance()); }
    // Restores the system locale, then removes and deletes every QTranslator child of the
    // application, so later tests see Qt untranslated.
    ~QtChinese() override {
        QLocale::setDefault(QLocale::system());
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    bool loaded = false;
};

// Gathers the texts of all push buttons under the dialog, whether visible or not, and skips
// buttons with no text.
QStringList buttonTexts(const QWidget& dialog) {
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        if (!button->text().isEmpty())
            texts << button->text();
    return texts;
}

} // namespace

TEST_F(QtChinese, FileAndPrintDialogsAndStandardButtonsSpeakChinese) {
    ASSERT_TRUE(loaded) << "qtbase_zh_CN.qm was not found (Debian package qt6-translations-l10n)";

    QFileDialog files(nullptr, QStringLiteral("导出"));
    // The non-native dialog builds Qt's own buttons, which findChildren can reach.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.show();
    QStringList texts = buttonTexts(files);
    EXPECT_TRUE(texts.contains(QStringLiteral("保存(&S)"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("取消"))) << texts.join('|').toStdString();
    // Switching to open mode relabels the accept button, so its text is checked again.
    files.setAcceptMode(QFileDialog::AcceptOpen);
    EXPECT_TRUE(buttonTexts(files).contains(QStringLiteral("打开(&O)")));
    files.hide();
    // The type column beside each folder, which Qt's own translation leaves in English.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));

    QPrinter printer;
    QPrintDialog print(&printer);
    print.show();
    texts = buttonTexts(print);
    EXPECT_TRUE(texts.contains(QStringLiteral("打印(&P)"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("取消"))) << texts.join('|').toStdString();
    // The printer-properties button and the options of the dialog.
    EXPECT_TRUE(texts.contains(QStringLiteral("属性(&R)"))) << texts.join('|').toStdString();
    // The English labels must not remain alongside the Chinese ones.
    for (const char* english : {"Print", "&Print", "Cancel", "Properties", "P&roperties"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(english))) << english;
    print.hide();

    // Loading the translations is expected to make Chinese the default locale too. The destructor
    // puts the system locale back.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // Two Latin letters in a row count as English, so a mnemonic such as "(&Y)" with a single
    // letter passes.
    const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{2}"));
    for (const auto which : {QDialogButtonBox::Yes, QDialogButtonBox::No})
        EXPECT_FALSE(box.button(which)->text().contains(englishWord))
            << box.button(which)->text().toStdString();

    // The menu of every text field's right button: undo, cut, copy, paste, select all.
    QLineEdit field;
    // createStandardContextMenu hands the caller a menu it owns, and unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    int named = 0;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        ++named;
        const QString words = action->text().section(QLatin1Char('\t'), 0, 0); // not Ctrl+Z
        EXPECT_FALSE(words.contains(englishWord)) << action->text().toStdString();
    }
    // The count keeps a menu with too few entries from passing the loop unchecked.
    EXPECT_GE(named, 6);
}
