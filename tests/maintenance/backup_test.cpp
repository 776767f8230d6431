#include "backup_fixture.h"
#include "small_disk.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using maintenance::BackupError;
using maintenance::Outcome;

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
    EXPECT_EQ(f.numbersIn(f.defaultBackup()), QStringList{QStringLiteral("A1")});

    f.saveInvoice(QStringLiteral("A2"));
    ASSERT_EQ(
        maintenance::backupDatabase(f.db.house, f.key, maintenance::defaultBackupFolder(f.folder()), f.folder())
            .outcome,
        Outcome::Done);
    EXPECT_EQ(f.numbersIn(f.defaultBackup()), (QStringList{"A1", "A2"}));
    // The backup it replaced stays beside it.
    EXPECT_EQ(f.numbersIn(f.folder() + QStringLiteral("/backup/kbwDemo-上次备份.mdb")),
              QStringList{QStringLiteral("A1")});
    EXPECT_EQ(BackupFixture::strays(f.folder() + QStringLiteral("/backup")), QStringList{});
    // The program goes on with its database.
    f.saveInvoice(QStringLiteral("A3"));
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"A1", "A2", "A3"}));
}

TEST(Backup, FoldersThatCannotTakeTheBackupAreRefusedWithoutWritingAnything) {
    BackupFixture f;
    ASSERT_TRUE(QDir(f.folder()).mkdir(QStringLiteral("backup")));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(f.folder(), elsewhere.filePath(QStringLiteral("link"))));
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
    for (const QString& folder : {program, settings, open}) {
        ASSERT_TRUE(QDir().mkdir(folder));
        writeFile(folder + QStringLiteral("/kbwDemo.mdb"), "live database");
    }
    writeFile(program + QStringLiteral("/piaoju"), "executable");
    writeFile(settings + QStringLiteral("/piaoju.ini"), "[Judge]\n");
    QProcess holder;
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("exec 3<\"$0\"; echo ready; exec sleep 60"),
                                        open + QStringLiteral("/kbwDemo.mdb")});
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
            EXPECT_TRUE(e.cause().contains(c.cause)) << e.text().toStdString();
        }
        EXPECT_EQ(readFile(c.folder + QStringLiteral("/kbwDemo.mdb")), "live database");
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden).size(),
                  c.folder == open ? 1 : 2);
    }
    holder.kill();
    holder.waitForFinished();
}

TEST(Backup, TypedFolderNameIsTakenInsideTheProgramFolder) {
    BackupFixture f;
    const QString started = QDir::currentPath();
    QTemporaryDir elsewhere;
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
    maintenance::backupDatabase(f.db.house, f.key, folder, f.folder());
    const QByteArray previous = readFile(f.defaultBackup());
    f.saveInvoice(QStringLiteral("A2"));
    int asked = 0;
    const auto cancel = [&](qint64 done, qint64 total) {
        ++asked;
        EXPECT_LE(done, total);
        return false;
    };
    // Enough pages that the copy takes more than one step.
    f.db.exec(QStringLiteral("create table filler(x)"));
    f.db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 3000) insert into filler select randomblob(1000) from n"));
    EXPECT_EQ(maintenance::backupDatabase(f.db.house, f.key, folder, f.folder(), cancel).outcome,
              Outcome::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readFile(f.defaultBackup()), previous);
    EXPECT_EQ(BackupFixture::strays(folder), QStringList{});
}

TEST(Backup, FullDiskKeepsThePreviousBackupAndSaysWhy) {
    SmallDisk disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    BackupFixture f;
    f.saveInvoice(QStringLiteral("A1"));
    ASSERT_EQ(maintenance::backupDatabase(f.db.house, f.key, disk.path(), f.folder()).outcome,
              Outcome::Done);
    const QByteArray previous = readFile(disk.path() + QStringLiteral("/kbwDemo.mdb"));

    f.db.exec(QStringLiteral("create table filler(x)"));
    f.db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 1500) insert into filler select randomblob(1000) from n"));
    try {
        maintenance::backupDatabase(f.db.house, f.key, disk.path(), f.folder());
        ADD_FAILURE() << "a backup that does not fit was reported as done";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), utf8(maintenance::kBackupFailed));
        EXPECT_TRUE(e.cause().contains(QStringLiteral("磁盘已满"))) << e.text().toStdString();
    }
    EXPECT_EQ(readFile(disk.path() + QStringLiteral("/kbwDemo.mdb")), previous);
    EXPECT_EQ(BackupFixture::strays(disk.path()), QStringList{});
    f.saveInvoice(QStringLiteral("A2"));
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"A1", "A2"}));
}

} // namespace
