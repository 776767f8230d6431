// piaoju-admin: the program folder of its commands (--folder or the first word),
// its Chinese help and the bash completion of its commands.

#include "support/files.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct AdminRun {
    // Exit code of the run: in the tests below, 0 is success, 1 is a failed command and 2 is a
    // usage error.
    int status;
    QString out;
    QString err;
};

// Runs the built admin program with PIAOJU_HOME dropped from the environment unless home is given,
// so the test's own environment cannot choose a folder. It waits up to two minutes and decodes
// both output streams as UTF-8.
AdminRun admin(const QStringList& args, const QString& home = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PIAOJU_HOME"));
    if (!home.isEmpty())
        env.insert(QStringLiteral("PIAOJU_HOME"), home);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PIAOJU_ADMIN), args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A program folder with a database holding `count` made-up invoices.
struct SeededFolder {
    // Creates the database file in the temporary folder, then seeds count invoices into it.
    // Failures are recorded, but construction goes on.
    explicit SeededFolder(int count) {
        EXPECT_EQ(admin({"new-database", dir.filePath("kbwDemo.mdb")}).status, 0);
        EXPECT_EQ(admin({"seed-invoices", dir.path(), QString::number(count)}).status, 0);
    }
    QTemporaryDir dir;
};

// The first line of query's output; for example, 3 gives "总记录数：3\n".
QString countLine(int count) {
    return QStringLiteral("总记录数：%1\n").arg(count);
}

} // namespace

TEST(AdminFolder, TheFolderComesFromTheOptionOrTheFirstWord) {
    SeededFolder three(3);
    SeededFolder five(5);
    const QString a = three.dir.path();
    const QString b = five.dir.path();
    // b is PIAOJU_HOME in every case, yet each run must report a's three records. The folder as a
    // first word, as --folder and as --folder= each wins over the home.
    const QStringList cases[] = {
        {"query", a},
        {"query", "--folder", a},
        {"query", "--from", "1900-01-01", "--folder=" + a},
    };
    for (const QStringList& args : cases) {
        const AdminRun run = admin(args, b);
        EXPECT_EQ(run.status, 0) << args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(countLine(3)))
            << args.join(' ').toStdString() << ": " << run.out.toStdString();
    }
    const QString out = three.dir.filePath("out.xls");
    EXPECT_EQ(admin({"export-xls", out, "--folder", a}).status, 0);
    EXPECT_TRUE(readFile(out).size() > 0);
    // Seeding two more brings a to five, while b keeps its own five; seed-invoices takes --folder
    // like the others.
    EXPECT_EQ(admin({"seed-invoices", "--folder", a, "2"}).status, 0);
    EXPECT_TRUE(admin({"query", "--folder", b}).out.startsWith(countLine(5)));
    EXPECT_TRUE(admin({"query", "--folder", a}).out.startsWith(countLine(5)));
    // The folder given twice is a usage error, not a guess.
    EXPECT_EQ(admin({"query", "--folder", a, b}).status, 2);
    EXPECT_EQ(admin({"query", "--folder", a, "--folder", b}).status, 2);

    // test-sheet takes its folder last, by --folder or as a word, for the paper of its template.
    const QString sheet = three.dir.filePath("sheet.pdf");
    // Without a report template the command fails with status 1, not as a usage error.
    const AdminRun noTemplate = admin({"test-sheet", "--folder", a, sheet});
    EXPECT_EQ(noTemplate.status, 1) << noTemplate.err.toStdString();
    ASSERT_TRUE(QDir(a).mkpath("report"));
    // Copies the template delivered with the sources into the folder, where test-sheet looks for
    // it.
    writeFile(three.dir.filePath("report/st.rmf"),
              readFile(QStringLiteral(PIAOJU_SOURCE_DIR "/resources/report/st.rmf")));
    for (const QStringList& args :
         {QStringList{"test-sheet", sheet, "--folder=" + a}, QStringList{"test-sheet", sheet, a}}) {
        // Removed first, so a file left by the previous round cannot pass the check.
        QFile::remove(sheet);
        const AdminRun run = admin(args);
        EXPECT_EQ(run.status, 0) << args.join(' ').toStdString() << run.err.toStdString();
        // The delivered form is 210 × 139.7 mm: 396 points high, not A4's 842.
        const auto box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 [\\d.]+ ([\\d.]+)\\]"))
                             .match(QString::fromLatin1(readFile(sheet)));
        ASSERT_TRUE(box.hasMatch()) << args.join(' ').toStdString();
        EXPECT_NEAR(box.captured(1).toDouble(), 396.0, 1.0);
    }
}

TEST(AdminFolder, WithoutAFolderACommandIsAUsageErrorAndTouchesNothing) {
    // `backup B` must not back PIAOJU_HOME's folder up into B, over B's own database.
    SeededFolder home(3);
    SeededFolder other(5);
    const QByteArray before = readFile(other.dir.filePath("kbwDemo.mdb"));
    // With no folder option, the single word is not taken as the program folder, so the command is
    // a usage error.
    EXPECT_EQ(admin({"backup", other.dir.path()}, home.dir.path()).status, 2);
    // A bare query is refused too, even though PIAOJU_HOME names a seeded folder.
    const AdminRun query = admin({"query"}, home.dir.path());
    EXPECT_EQ(query.status, 2);
    // The other folder's database must be unchanged byte for byte.
    EXPECT_EQ(readFile(other.dir.filePath("kbwDemo.mdb")), before);
    // A wrong command line is answered in Chinese with the command's usage.
    EXPECT_TRUE(
        query.err.startsWith(QStringLiteral("用法：piaoju-admin query --folder 程序文件夹")))
        << query.err.toStdString();
    // A misspelled command gives status 2 and names the unknown word.
    const AdminRun unknown = admin({"bakup"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("piaoju-admin：没有命令 bakup")))
        << unknown.err.toStdString();
}

TEST(AdminFolder, HelpIsChineseAndNamesEveryCommand) {
    const AdminRun help = admin({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法：piaoju-admin 命令 [参数...]")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("退出状态：0 成功；1 失败")));

    // Every command of the dispatcher, each with a Chinese line under it.
    const AdminRun usage = admin({});
    EXPECT_EQ(usage.status, 2);
    QStringList commands;
    // The commands are the lines indented by two spaces in the bare usage printed to stderr; the
    // first word of each is the command's name.
    for (const QString& line : usage.err.split('\n'))
        if (line.startsWith(QStringLiteral("  ")))
            commands << line.trimmed().section(' ', 0, 0);
    // An exact count, so adding a command means changing this number, the help and the completion
    // together.
    ASSERT_EQ(commands.size(), 17);
    for (const QString& command : commands) {
        // Within --help, the command's line must be followed by a line indented six spaces that
        // starts with a Han character.
        const QRegularExpression entry(
            QStringLiteral("\\n  piaoju-admin %1[^\\n]*\\n      \\p{Han}")
                .arg(QRegularExpression::escape(command)));
        EXPECT_TRUE(entry.match(help.out).hasMatch()) << command.toStdString();
        // Each command's own --help succeeds and starts with that command's usage.
        const AdminRun one = admin({command, "--help"});
        EXPECT_EQ(one.status, 0) << command.toStdString();
        EXPECT_TRUE(one.out.startsWith(QStringLiteral("用法：piaoju-admin ") + command))
            << one.out.toStdString();
    }
    EXPECT_TRUE(
        admin({"backup", "--help"}).out.contains(QStringLiteral("--folder 程序文件夹 备份文件夹")));

    // The bash completion offers exactly these commands.
    const QString completion = QString::fromUtf8(readFile(
        QStringLiteral(PIAOJU_SOURCE_DIR "/resources/packaging/piaoju-admin.bash-completion")));
    const auto listed =
        QRegularExpression(QStringLiteral("local commands=\"([^\"]*)\"")).match(completion);
    ASSERT_TRUE(listed.hasMatch());
    // The completion must list the same names in the same order.
    EXPECT_EQ(listed.captured(1).split(' '), commands);

    const AdminRun version = admin({"--version"});
    EXPECT_EQ(version.status, 0);
    // The whole output is the program name and the version it was built with.
    EXPECT_EQ(version.out, QStringLiteral("piaoju-admin " PIAOJU_VERSION "\n"));
}
