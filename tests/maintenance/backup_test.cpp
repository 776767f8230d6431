/*
 * Tests backupDatabase against real database files in the BackupFixture program folder. A backup
 * either completes with Outcome::Done, stops with Outcome::Cancelled when the progress callback
 * returns false, or throws BackupError with a fixed message and a cause. Each new backup keeps the
 * one it replaces under kPreviousBackupName. Refused, cancelled or failing backups leave no stray
 * files and keep the previous backup and the live database intact. Later tests plant foreign
 * journals, some through the setFileStepFault hook, and check that a backup called done restores
 * through restoreDatabase.
 */
#include "backup_fixture.h"
#include "small_disk.h"

#include "maintenance/file_steps.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using maintenance::BackupError;
using maintenance::Outcome;

// The message constants are UTF-8 char strings, so they are converted before comparison with
// QString.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

TEST(Backup, DefaultFolderIsCreatedAndTheNextBackupReplacesTheFirst) {
    BackupFixture f;
    f.saveInvoice(QStringLiteral("A1"));
    ASSERT_EQ(
        maintenance::backupDatabase(f.db.house, f.key, maintenance::defaultBackupFolder(f.folder()), f.folder())
            .outcome,
        Outcome::Done);
    // numbersIn opens the backup file directly, so this checks its contents and not only that it
    // exists.
    EXPECT_EQ(f.numbersIn(f.defaultBackup()), QStringList{QStringLiteral("A1")});

    f.saveInvoice(QStringLiteral("A2"));
    ASSERT_EQ(
        maintenance::backupDatabase(f.db.house, f.key, maintenance::defaultBackupFolder(f.folder()), f.folder())
            .outcome,
        Outcome::Done);
    // The second backup must carry A2, so it is a fresh copy and not the first file left in place.
    EXPECT_EQ(f.numbersIn(f.defaultBackup()), (QStringList{"A1", "A2"}));
    // The backup it replaced stays beside it.
    EXPECT_EQ(f.numbersIn(f.folder() + QStringLiteral("/backup/kbwDemo-上次备份.mdb")),
              QStringList{QStringLiteral("A1")});
    // Neither backup run leaves temporary files in the backup folder.
    EXPECT_EQ(BackupFixture::strays(f.folder() + QStringLiteral("/backup")), QStringList{});
    // The program goes on with its database.
    f.saveInvoice(QStringLiteral("A3"));
    // A3 reaching the live file shows the house connection still works after two backups.
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"A1", "A2", "A3"}));
}

// Each case must throw before anything is written. That includes creating the missing parent
// folder, which is checked after the loop.
TEST(Backup, FoldersThatCannotTakeTheBackupAreRefusedWithoutWritingAnything) {
    BackupFixture f;
    ASSERT_TRUE(QDir(f.folder()).mkdir(QStringLiteral("backup")));
    QTemporaryDir elsewhere;
    // A symbolic link elsewhere that leads to the program folder. The backup must see through it.
    ASSERT_TRUE(QFile::link(f.folder(), elsewhere.filePath(QStringLiteral("link"))));
    // The live database's bytes, compared after all cases to prove none of them touched it.
    const QByteArray before = readFile(f.db.path());
    const struct {
        QString folder;
        const char* message;
    } cases[] = {
        {f.folder() + QStringLiteral("/missing/backup"), maintenance::kNoBackupFolder},
        {QStringLiteral("   "), maintenance::kNoBackupFolder},
        {f.folder(), maintenance::kWrongBackupFolder},
        {f.folder() + QStringLiteral("/ "), maintenance::kWrongBackupFolder},
        {QStringLiteral(" ") + f.folder() + QStringLiteral("/./"), maintenance::kWrongBackupFolder},
        {f.folder() + QStringLiteral("/backup/.."), maintenance::kWrongBackupFolder},
        {elsewhere.filePath(QStringLiteral("link")), maintenance::kWrongBackupFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        try {
            maintenance::backupDatabase(f.db.house, f.key, c.folder, f.folder());
            // Reached only when backupDatabase returns instead of throwing.
            ADD_FAILURE() << "no refusal";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.message(), utf8(c.message));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(f.folder() + QStringLiteral("/missing")));
    EXPECT_EQ(readFile(f.db.path()), before);
    EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
}

// Another copy of the program, or a database some program has open: the backup would replace
// a live database. Nothing there is touched, and the cause names what is there.
TEST(Backup, FoldersOfOtherProgramsAreRefusedAndLeftAlone) {
    BackupFixture f;
    QTemporaryDir other;
    const QString program = other.filePath(QStringLiteral("program"));
    const QString settings = other.filePath(QStringLiteral("settings"));
    const QString open = other.filePath(QStringLiteral("open"));
    // Each folder holds a kbwDemo.mdb that a backup there would replace. What else lies beside it
    // decides the refusal.
    for (const QString& folder : {program, settings, open}) {
        ASSERT_TRUE(QDir().mkdir(folder));
        writeFile(folder + QStringLiteral("/kbwDemo.mdb"), "live database");
    }
    writeFile(program + QStringLiteral("/piaoju"), "executable");
    writeFile(settings + QStringLiteral("/piaoju.ini"), "[Judge]\n");
    QProcess holder;
    // The shell opens the file on descriptor 3 and prints "ready". It then execs sleep, which
    // inherits the descriptor and keeps the file open for up to 60 seconds.
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("exec 3<\"$0\"; echo ready; exec sleep 60"),
                                        open + QStringLiteral("/kbwDemo.mdb")});
    // Waits for "ready" so that the file is surely open before the backups run.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    const struct {
        QString folder;
        QString cause;
    } cases[] = {
        {program, QStringLiteral("piaoju")},
        {settings, QStringLiteral("piaoju.ini")},
        // The name is sh or sleep, depending on whether the exec has happened yet.
        {open, QStringLiteral("（进程号 %1）").arg(holder.processId())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        try {
            maintenance::backupDatabase(f.db.house, f.key, c.folder, f.folder());
            ADD_FAILURE() << "no refusal";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.message(), utf8(maintenance::kWrongBackupFolder));
            // The cause names the program file, the settings file, or the process id of the
            // holder.
            EXPECT_TRUE(e.cause().contains(c.cause)) << e.text().toStdString();
        }
        EXPECT_EQ(readFile(c.folder + QStringLiteral("/kbwDemo.mdb")), "live database");
        // No file was added. The open folder holds only the database, and the other two also hold
        // their marker file.
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden).size(),
                  c.folder == open ? 1 : 2);
    }
    // Ends the holder so the temporary folder can be removed without a process still holding it.
    holder.kill();
    holder.waitForFinished();
}

TEST(Backup, TypedFolderNameIsTakenInsideTheProgramFolder) {
    BackupFixture f;
    const QString started = QDir::currentPath();
    QTemporaryDir elsewhere;
    // Moving the current directory elsewhere shows that "abc9" is resolved against the program
    // folder, not against the process's working directory.
    QDir::setCurrent(elsewhere.path());
    const Outcome outcome =
        maintenance::backupDatabase(f.db.house, f.key, QStringLiteral("abc9"), f.folder()).outcome;
    QDir::setCurrent(started);
    EXPECT_EQ(outcome, Outcome::Done);
    EXPECT_TRUE(QFileInfo::exists(f.folder() + QStringLiteral("/abc9/kbwDemo.mdb")));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("abc9"))));
}

TEST(Backup, CancelledBackupKeepsThePreviousOne) {
    BackupFixture f;
    f.saveInvoice(QStringLiteral("A1"));
    const QString folder = maintenance::defaultBackupFolder(f.folder());
    // The first backup's outcome is not checked here. Its bytes are kept to compare after the
    // cancellation.
    maintenance::backupDatabase(f.db.house, f.key, folder, f.folder());
    const QByteArray previous = readFile(f.defaultBackup());
    f.saveInvoice(QStringLiteral("A2"));
    int asked = 0;
    // Returning false on the first call cancels the backup. asked == 1 then shows that no further
    // progress is reported after cancelling.
    const auto cancel = [&](qint64 done, qint64 total) {
        ++asked;
        EXPECT_LE(done, total);
        return false;
    };
    // Enough pages that the copy takes more than one step.
    f.db.exec(QStringLiteral("create table filler(x)"));
    // 3000 random blobs of 1000 bytes, about 3 MB, so progress is reported before the copy ends.
    f.db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 3000) insert into filler select randomblob(1000) from n"));
    EXPECT_EQ(maintenance::backupDatabase(f.db.house, f.key, folder, f.folder(), cancel).outcome,
              Outcome::Cancelled);
    EXPECT_EQ(asked, 1);
    // The cancelled backup leaves the earlier file byte for byte as it was.
    EXPECT_EQ(readFile(f.defaultBackup()), previous);
    EXPECT_EQ(BackupFixture::strays(folder), QStringList{});
}

TEST(Backup, FullDiskKeepsThePreviousBackupAndSaysWhy) {
    // A 1 MB file system. Mounting it needs root, so the test is skipped otherwise.
    SmallDisk disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    BackupFixture f;
    f.saveInvoice(QStringLiteral("A1"));
    ASSERT_EQ(maintenance::backupDatabase(f.db.house, f.key, disk.path(), f.folder()).outcome,
              Outcome::Done);
    const QByteArray previous = readFile(disk.path() + QStringLiteral("/kbwDemo.mdb"));

    f.db.exec(QStringLiteral("create table filler(x)"));
    // About 1.5 MB of random blobs, more than the small disk can hold.
    f.db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 1500) insert into filler select randomblob(1000) from n"));
    try {
        maintenance::backupDatabase(f.db.house, f.key, disk.path(), f.folder());
        ADD_FAILURE() << "a backup that does not fit was reported as done";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), utf8(maintenance::kBackupFailed));
        // The cause must say the disk is full, not just that the backup failed.
        EXPECT_TRUE(e.cause().contains(QStringLiteral("磁盘已满"))) << e.text().toStdString();
    }
    EXPECT_EQ(readFile(disk.path() + QStringLiteral("/kbwDemo.mdb")), previous);
    EXPECT_EQ(BackupFixture::strays(disk.path()), QStringList{});
    // The live database still takes writes after the failed backup.
    f.saveInvoice(QStringLiteral("A2"));
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"A1", "A2"}));
}

// A hot journal of another database: a copy of the journal of a transaction whose pages had
// already reached its file, as a transaction cut off there leaves it.
QByteArray hotJournal() {
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    RawConnection c(other);
    // A cache of only 8 pages forces the engine to spill pages into the file while the transaction
    // is still open.
    c.exec(QStringLiteral("PRAGMA cache_size = 8"));
    c.exec(QStringLiteral("BEGIN IMMEDIATE"));
    c.exec(QStringLiteral("CREATE TABLE filler (x)"));
    // More pages than the cache holds: the engine writes some into the file.
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 200) INSERT INTO filler SELECT randomblob(2000) FROM n"));
    // Read while the transaction is open, so the copy describes changes that are already in the
    // other file. Rolling back afterwards does not change the bytes kept here.
    const QByteArray journal = readFile(other + QStringLiteral("-journal"));
    c.exec(QStringLiteral("ROLLBACK"));
    return journal;
}

// A journal left beside the backup, or beside the previous backup, would be played into the
// file that takes the name at its next opening: the backup said to be verified would not
// restore. It is moved aside and said; the backup is opened as a restore opens it.
TEST(Backup, AJournalLeftBesideTheBackupIsMovedAsideAndTheBackupRestores) {
    BackupFixture f;
    const QByteArray journal = hotJournal();
    // Guards that the engine actually wrote a journal of some size before it is planted.
    ASSERT_GT(journal.size(), 512);
    const QString folder = maintenance::defaultBackupFolder(f.folder());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString previous = QDir(folder).filePath(QString::fromUtf8(maintenance::kPreviousBackupName));
    // Round 1 plants a journal beside the backup only: A1 is saved, backed up, B1 is saved, and
    // the restore yields A1. Round 2 adds A2, plants journals beside both files, and restores to
    // A1 and A2. The previous backup, made in round 1, still holds A1.
    for (const QStringList& beside : {QStringList{f.defaultBackup()}, QStringList{f.defaultBackup(), previous}}) {
        SCOPED_TRACE(beside.size());
        f.saveInvoice(QStringLiteral("A%1").arg(beside.size()));
        for (const QString& file : beside)
            writeFile(file + QStringLiteral("-journal"), journal);
        const maintenance::Backed backed =
            maintenance::backupDatabase(f.db.house, f.key, folder, f.folder());
        ASSERT_EQ(backed.outcome, Outcome::Done);
        f.saveInvoice(QStringLiteral("B%1").arg(beside.size()));
        try {
            const maintenance::Restored restored =
                maintenance::restoreDatabase(f.db.house, f.db.path(), f.defaultBackup(), f.key);
            EXPECT_EQ(restored.outcome, Outcome::Done);
        } catch (const BackupError& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        QStringList expected;
        for (int i = 1; i <= beside.size(); ++i)
            expected << QStringLiteral("A%1").arg(i);
        EXPECT_EQ(f.numbersIn(f.db.path()), expected);
        EXPECT_FALSE(QFileInfo::exists(f.defaultBackup() + QStringLiteral("-journal")));
        EXPECT_FALSE(QFileInfo::exists(previous + QStringLiteral("-journal")));
        // Each planted journal is reported once. Each one keeps the planted bytes under a ".bak"
        // name and is named in backedText.
        ASSERT_EQ(backed.journalsAside.size(), beside.size());
        for (const QString& aside : backed.journalsAside) {
            EXPECT_TRUE(aside.endsWith(QStringLiteral(".bak")));
            EXPECT_EQ(readFile(aside), journal);
            EXPECT_TRUE(maintenance::backedText(backed).contains(QDir::toNativeSeparators(aside)));
            // Removed here so that the round-2 count covers only the journals planted in that
            // round.
            QFile::remove(aside);
        }
        // The previous backup opens with A1 alone. The journal planted beside it was moved aside
        // before any opening could play it in.
        if (beside.size() == 2) {
            EXPECT_EQ(f.numbersIn(previous), QStringList{QStringLiteral("A1")});
        }
    }
}

// A journal that appears beside the backup all the same keeps the backup from being called
// verified: it is opened at its name, read only, as a restore opens it.
TEST(Backup, ABackupThatCannotBeOpenedAtItsNameIsNotCalledVerified) {
    BackupFixture f;
    f.saveInvoice(QStringLiteral("A1"));
    const QString folder = maintenance::defaultBackupFolder(f.folder());
    ASSERT_EQ(maintenance::backupDatabase(f.db.house, f.key, folder, f.folder()).outcome, Outcome::Done);
    const QByteArray journal = hotJournal();
    // Another program leaves its journal there just before the new backup takes the name.
    maintenance::setFileStepFault([&](maintenance::FileStep step, const QString& path) {
        if (step == maintenance::FileStep::Rename && path == f.defaultBackup())
            writeFile(path + QStringLiteral("-journal"), journal);
        return false;
    });
    try {
        maintenance::backupDatabase(f.db.house, f.key, folder, f.folder());
        ADD_FAILURE() << "called verified";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), utf8(maintenance::kBackupFailed));
        EXPECT_TRUE(e.cause().contains(QStringLiteral("无法按恢复时的方式打开"))) << e.text().toStdString();
    }
    // Clears the hook so the checks below, and any later test, run without it.
    maintenance::setFileStepFault({});
    // The backup before it is kept.
    EXPECT_EQ(f.numbersIn(QDir(folder).filePath(utf8(maintenance::kPreviousBackupName))),
              QStringList{QStringLiteral("A1")});
}

} // namespace
