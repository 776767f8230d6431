// A file chosen for a restore is opened by the engine only in a helper process that may die:
// whatever it does there is a refusal, and what is restored is the snapshot that was inspected.

#include "backup_fixture.h"

#include "maintenance/inspection.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using maintenance::BackupError;
using maintenance::Inspector;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A good backup of two invoices.
struct Chosen : BackupFixture {
    QTemporaryDir dir;
    QString good;
    Chosen() {
        for (const char* number : {"G1", "G2"})
            saveInvoice(QLatin1String(number));
        maintenance::backupDatabase(db.house, key, maintenance::defaultBackupFolder(folder()),
                                    folder());
        good = dir.filePath(QStringLiteral("good.mdb"));
        EXPECT_TRUE(QFile::copy(defaultBackup(), good));
    }
    // A copy of the good backup changed by `statements`.
    QString changed(const QString& name, const QStringList& statements) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(good, path));
        RawConnection file(path);
        for (const QString& statement : statements)
            file.exec(statement);
        return path;
    }
    // An executable shell script standing in for the helper.
    QString script(const QString& name, const QString& body) {
        const QString path = dir.filePath(name);
        writeFile(path, (QStringLiteral("#!/bin/sh\n") + body + QLatin1Char('\n')).toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Expects `restore` refused with `message`, the cause holding `cause`, and nothing changed.
    template <typename Restore>
    void expectRefused(Restore restore, const char* message, const QString& cause) {
        const QByteArray before = readFile(db.path());
        try {
            restore();
            ADD_FAILURE() << "restored";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.message(), utf8(message));
            EXPECT_TRUE(e.cause().contains(cause)) << e.text().toStdString();
        }
        EXPECT_EQ(readFile(db.path()), before);
        EXPECT_TRUE(db.house.connected());
        EXPECT_EQ(BackupFixture::strays(folder()), QStringList{});
    }
};

// The engine of the distribution dereferences null while it reads this schema: opened in the
// program's process, it would take the program (and the invoice being typed) with it.
TEST(Inspection, ASchemaThatCrashesTheEngineIsARefusalAndTheProgramLivesOn) {
    Chosen f;
    const QString crafted = f.changed(
        QStringLiteral("crafted.mdb"),
        {QStringLiteral("create table t(x)"), QStringLiteral("PRAGMA writable_schema = ON"),
         QStringLiteral("update sqlite_master set sql = 'CREATE TABLE t AS SELECT 1' "
                        "where name = 't'")});
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's run-time in the helper turns the fault into an exit of its own.
    const QString crashed = QStringLiteral("检查进程异常");
#else
    const QString crashed = QStringLiteral("检查进程异常结束：信号 11");
#endif
    f.expectRefused([&] { maintenance::inspectBackup(crafted, f.key, f.db.path()); },
                    maintenance::kUnreadableBackup, crashed);
    f.expectRefused(
        [&] { maintenance::restoreDatabase(f.db.house, f.db.path(), crafted, f.key); },
        maintenance::kUnreadableBackup, crashed);
    // The program goes on: the good backup is still taken.
    const maintenance::Restored restored =
        maintenance::restoreDatabase(f.db.house, f.db.path(), f.good, f.key);
    EXPECT_EQ(restored.outcome, maintenance::Outcome::Done);
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
}

TEST(Inspection, AHelperThatDiesHangsOrAnswersWronglyIsARefusal) {
    Chosen f;
    const struct {
        const char* name;
        const char* body; // empty: no helper at all
        int wallMilliseconds;
        const char* cause;
    } cases[] = {
        {"missing", "", 5000, "找不到检查备份文件的程序"},
        {"killed", "kill -KILL $$", 5000, "信号 9（被强行终止）"},
        {"aborted", "kill -ABRT $$", 5000, "信号 6（程序中止）"},
        {"hangs", "exec sleep 60", 300, "秒内没有结束，已被终止"},
        {"closes-output-and-hangs", "exec >&-; exec sleep 60", 300, "秒内没有结束，已被终止"},
        {"fails", "exit 3", 5000, "退出码 3"},
        {"silent", "exit 0", 5000, "回答无法识别"},
        {"garbage", "echo 'piaoju-inspect 1'; echo 'accepted many'; echo 'first '; echo 'last '",
         5000, "回答无法识别"},
        {"endless", "exec cat /dev/zero", 5000, "回答过长"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Inspector inspector;
        if (*c.body)
            inspector.program = f.script(QLatin1String(c.name), QString::fromUtf8(c.body));
        inspector.wallMilliseconds = c.wallMilliseconds;
        f.expectRefused(
            [&] {
                maintenance::restoreDatabase(f.db.house, f.db.path(), f.good, f.key, {}, inspector);
            },
            maintenance::kUnreadableBackup, utf8(c.cause));
    }
}

TEST(Inspection, TheHelperRunsUnderLimitsAndIsToldTheKeyOnlyOnItsInput) {
    Chosen f;
    // The helper's answer carries what it was given: its limits as the invoice count and the
    // dates, its arguments and input as the cause of a refusal.
    Inspector inspector;
    inspector.cpuSeconds = 7;
    inspector.memoryBytes = qint64(1536) * 1024 * 1024;
    inspector.program = f.script(QStringLiteral("limits"),
                                 QStringLiteral("echo 'piaoju-inspect 1'; echo \"accepted $(ulimit -t)\"; "
                                                "echo \"first $(ulimit -v)\"; echo \"last $(ulimit -c)\""));
    const maintenance::BackupSummary summary = maintenance::inspectBackup(f.good, f.key, {}, inspector);
    EXPECT_EQ(summary.invoices, 7);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(summary.firstDate, QStringLiteral("1572864"));
#endif
    EXPECT_EQ(summary.lastDate, QStringLiteral("0"));

    inspector.program = f.script(
        QStringLiteral("arguments"),
        QStringLiteral("echo 'piaoju-inspect 1'; echo \"refused %E6%8B%92\"; "
                       "echo \"cause $#:$(cat)\""));
    try {
        maintenance::inspectBackup(f.good, f.key, {}, inspector);
        ADD_FAILURE() << "accepted";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("拒"));
        EXPECT_EQ(e.cause(), QStringLiteral("1:") + f.key);
    }
}

TEST(Inspection, WhatIsRestoredIsTheSnapshotThatWasInspected) {
    Chosen f;
    // Once the helper has accepted the snapshot, the chosen file is replaced by one whose
    // operator keeps a password in the clear and which holds another invoice.
    const QString chosen = f.dir.filePath(QStringLiteral("chosen.mdb"));
    ASSERT_TRUE(QFile::copy(f.good, chosen));
    const QString swapped = f.changed(
        QStringLiteral("swapped.mdb"),
        {QStringLiteral("update zgxxb set mm = '1'"),
         QStringLiteral("update sw_djb set jdph = 'SWAPPED' where jdph = 'G2'")});
    Inspector inspector = Inspector::installed();
    ASSERT_FALSE(inspector.program.isEmpty());
    inspector.program = f.script(QStringLiteral("swap"),
                                 QStringLiteral("\"%1\" \"$@\" && mv \"%2\" \"%3\"")
                                     .arg(inspector.program, swapped, chosen));
    const maintenance::Restored restored =
        maintenance::restoreDatabase(f.db.house, f.db.path(), chosen, f.key, {}, inspector);
    EXPECT_EQ(restored.outcome, maintenance::Outcome::Done);
    EXPECT_FALSE(QFileInfo::exists(swapped)); // the swap did happen
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
    RawConnection restoredFile(f.db.path());
    for (const QVariant& hash : restoredFile.exec(QStringLiteral("select mm from zgxxb")))
        EXPECT_TRUE(hash.toString().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
}

TEST(Inspection, OnlyARegularFileIsTakenAndNeverWaitedOn) {
    Chosen f;
    const QString fifo = f.dir.filePath(QStringLiteral("fifo.mdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = f.dir.filePath(QStringLiteral("folder.mdb"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& file : {fifo, folder}) {
        SCOPED_TRACE(file.toStdString());
        f.expectRefused(
            [&] { maintenance::restoreDatabase(f.db.house, f.db.path(), file, f.key); },
            maintenance::kNotABackup, QStringLiteral("不是普通文件"));
    }
    f.expectRefused(
        [&] {
            maintenance::restoreDatabase(f.db.house, f.db.path(),
                                         f.dir.filePath(QStringLiteral("none.mdb")), f.key);
        },
        maintenance::kNoBackupFile, QString());
}

} // namespace
