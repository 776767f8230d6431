/*
 * Tests the restore from end to end on fixtures that save invoices and back them up: the count and
 * dates an inspection reports, replacing the live database while keeping a safety copy of it, how
 * safety copies are named, refusing files that are not sound backups, cancelling through the
 * progress callback, a million-row round trip, and the file modes given to the database, its
 * backups and its safety copies. Refusals and a cancel are checked by comparing the live file's
 * bytes before and after and by looking for leftover files in the program folder.
 */
#include "backup_fixture.h"

#include "data/schema.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using maintenance::BackupError;
using maintenance::Outcome;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A fixture with a backup of two invoices in the default folder.
struct WithBackup : BackupFixture {
    WithBackup() {
        saveInvoice(QStringLiteral("B1"), QStringLiteral("2026-03-05"));
        saveInvoice(QStringLiteral("B2"), QStringLiteral("2025-11-30"));
        // B1 is dated later than B2, so the inspection's dates can only be right if they come from
        // the dates and not from the order of saving.
        maintenance::backupDatabase(db.house, key, maintenance::defaultBackupFolder(folder()), folder());
    }
};

TEST(Restore, InspectionShowsTheInvoicesOfTheBackup) {
    WithBackup f;
    const maintenance::BackupSummary summary = maintenance::inspectBackup(f.defaultBackup(), f.key);
    EXPECT_EQ(summary.invoices, 2);
    // 2025-11-30 was saved second but is the earliest date, so it is first.
    EXPECT_EQ(summary.firstDate, QStringLiteral("2025-11-30"));
    EXPECT_EQ(summary.lastDate, QStringLiteral("2026-03-05"));
}

TEST(Restore, ReplacesTheDatabaseKeepsASafetyCopyAndTheProgramGoesOn) {
    WithBackup f;
    // Saved after the backup. It must be gone after the restore, yet kept in the safety copy.
    f.saveInvoice(QStringLiteral("AFTER"));
    const QFile::Permissions access =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    // Group read and write are set, so the check below shows the restore keeps the old file's
    // mode.
    ASSERT_TRUE(QFile::setPermissions(f.db.path(), access));
    const QByteArray current = readFile(f.db.path());
    const maintenance::Restored restored =
        maintenance::restoreDatabase(f.db.house, f.db.path(), f.defaultBackup(), f.key);
    ASSERT_EQ(restored.outcome, Outcome::Done);
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"B1", "B2"}));
    // Qt's permission flags keep owner, user, group and others in separate nibbles. The mask
    // 0x7077 drops the user nibble, 0x0700, which reflects whoever runs the test.
    EXPECT_EQ(QFileInfo(f.db.path()).permissions().toInt() & 0x7077,
              access.toInt()); // owner, group, others
    // The safety copy holds the database exactly as it was just before the restore, AFTER
    // included.
    EXPECT_EQ(readFile(restored.safetyCopy), current);
    EXPECT_EQ(QFileInfo(restored.safetyCopy).absolutePath(), QFileInfo(f.db.path()).absolutePath());
    EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
    ASSERT_TRUE(f.db.house.connected());
    // The same connection saves on into the restored file.
    f.saveInvoice(QStringLiteral("B3"));
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"B1", "B2", "B3"}));
    // The backup itself is left as it was.
    EXPECT_EQ(f.numbersIn(f.defaultBackup()), (QStringList{"B1", "B2"}));
}

TEST(Restore, SafetyCopiesAreNamedAfterTheTimeAndNeverOverwritten) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("kbwDemo.mdb"));
    const QDateTime at(QDate(2026, 12, 13), QTime(9, 5, 7));
    // 2026-12-13 09:05:07 gives the stamp 20261213-090507, after the database's base name.
    const QString first = maintenance::safetyCopyPath(database, at);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("kbwDemo-恢复前-20261213-090507.mdb"));
    writeFile(first, "x");
    // When that name is already taken, -2 is added before the suffix instead of overwriting the
    // existing file.
    EXPECT_EQ(QFileInfo(maintenance::safetyCopyPath(database, at)).fileName(),
              QStringLiteral("kbwDemo-恢复前-20261213-090507-2.mdb"));
}

TEST(Restore, FilesThatAreNoSoundBackupOfOursAreRefusedAndNothingChanges) {
    WithBackup f;
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("foreign.mdb"));
    // Eight thousand one hundred ninety-two bytes of 'x', which do not form a database file.
    writeFile(foreign, QByteArray(8192, 'x'));
    const QString text = dir.filePath(QStringLiteral("notes.mdb"));
    writeFile(text, "备份\n");
    const QString otherKey = dir.filePath(QStringLiteral("other-key.mdb"));
    // A proper database of ours, but under another key.
    data::createDeliveredDatabase(otherKey, QStringLiteral("another key"));
    // A plain SQLite file with one unrelated table.
    const QString plain = dir.filePath(QStringLiteral("tables-missing.mdb"));
    { RawConnection(plain).exec(QStringLiteral("create table t(x)")); }
    // A page in the middle of a good backup is overwritten: the file still opens.
    const QString damaged = dir.filePath(QStringLiteral("damaged.mdb"));
    QByteArray bytes = readFile(f.defaultBackup());
    ASSERT_GT(bytes.size(), 3 * 4096);
    // Bytes 8292 to 8391 are flipped after the first two 4096-byte blocks, inside a file longer
    // than three such blocks. XOR with the nonzero 0x5a changes every one of these bytes.
    for (int i = 2 * 4096 + 100; i < 2 * 4096 + 200; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    writeFile(damaged, bytes);

    const struct {
        QString file;
        const char* message;
    } cases[] = {
        {foreign, maintenance::kNotABackup},
        {text, maintenance::kNotABackup},
        {otherKey, maintenance::kNotABackup},
        {plain, maintenance::kNotABackup},
        {damaged, maintenance::kDamagedBackup},
        {dir.filePath(QStringLiteral("missing.mdb")), maintenance::kNoBackupFile},
        {f.db.path(), maintenance::kBackupIsDatabase},
    };
    const QByteArray before = readFile(f.db.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
        try {
            maintenance::restoreDatabase(f.db.house, f.db.path(), c.file, f.key);
            ADD_FAILURE() << "no refusal";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.message(), utf8(c.message));
        }
        EXPECT_EQ(readFile(f.db.path()), before);
        EXPECT_TRUE(f.db.house.connected());
    }
    EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
    // No safety copy was made for any of the refused files.
    EXPECT_EQ(QDir(f.folder()).entryList({QStringLiteral("kbwDemo-*")}), QStringList{});
}

TEST(Restore, CancelledRestoreChangesNothing) {
    BackupFixture f;
    // Enough rows that the copy takes more than one step.
    f.db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < 10000) insert into sw_djb(jdph) select i from n"));
    maintenance::backupDatabase(f.db.house, f.key, maintenance::defaultBackupFolder(f.folder()), f.folder());
    f.saveInvoice(QStringLiteral("AFTER"));
    const QByteArray before = readFile(f.db.path());
    const maintenance::Restored restored = maintenance::restoreDatabase(
        f.db.house, f.db.path(), f.defaultBackup(), f.key, [](qint64, qint64) { return false; });
    EXPECT_EQ(restored.outcome, Outcome::Cancelled);
    // Nothing reached the live file or the folder.
    EXPECT_EQ(readFile(f.db.path()), before);
    EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
    // Saving still works on the connection after the cancel.
    f.saveInvoice(QStringLiteral("LATER"));
}

// A million invoices, made by the engine itself, survive a backup and a restore into another
// program folder row for row.
TEST(Restore, MillionInvoicesComeBackIdentical) {
    BackupFixture source;
    // A negative cache_size is in KiB in SQLite, so this is 64 MiB.
    source.db.exec(QStringLiteral("PRAGMA cache_size = -65536")); // the indexes stay in memory
    // The numbers, for example, are '14403190' plus i padded to six digits: i = 1 gives
    // 14403190000001. Dates step through 2000 days from 2020-01-01, and i = 2000 falls back to
    // that day. The amount for i = 12345 is 2345 / 100.0 = 23.45.
    source.db.exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
        "insert into sw_djb(jdph, kprq, fkdw, fkdwpyzjh, je, pm1, je1, fphm) "
        "select printf('14403190%06d', i), date('2020-01-01', '+' || (i % 2000) || ' days'), "
        "'付款单位' || (i % 997), 'fkdw' || (i % 997), (i % 10000) / 100.0, '餐费', "
        "(i % 10000) / 100.0, printf('%08d', i) from n"));
    ASSERT_EQ(maintenance::backupDatabase(source.db.house, source.key,
                                   maintenance::defaultBackupFolder(source.folder()), source.folder())
                  .outcome,
              Outcome::Done);

    BackupFixture target;
    const maintenance::Restored restored = maintenance::restoreDatabase(target.db.house, target.db.path(),
                                                          source.defaultBackup(), target.key);
    ASSERT_EQ(restored.outcome, Outcome::Done);
    // Inspecting the restored live file gives the same count and earliest date as the source.
    const maintenance::BackupSummary summary = maintenance::inspectBackup(target.db.path(), target.key);
    EXPECT_EQ(summary.invoices, 1000000);
    EXPECT_EQ(summary.firstDate, QStringLiteral("2020-01-01"));

    // Row for row, every column: as many rows, and none of the source missing from the
    // restored file. An attached file is read with the engine's default page size, which is
    // not ours.
    source.db.exec(QStringLiteral("PRAGMA cipher_default_page_size = 4096"));
    source.db.exec(
        QStringLiteral("attach database :file as restored key :key"),
        {{QStringLiteral(":file"), target.db.path()}, {QStringLiteral(":key"), source.key}});
    source.db.exec(QStringLiteral("PRAGMA cipher_default_page_size = 1024"));
    for (const char* table : {"sw_djb", "zgxxb", "sw_dwmcb", "sw_jyxmb"}) {
        SCOPED_TRACE(table);
        const QString t = QLatin1String(table);
        // Counts the rows of a that are missing from b. EXCEPT compares whole rows, every column
        // included.
        const auto differing = [&](const QString& a, const QString& b) {
            return source.db
                .rows(QStringLiteral("select count(*) as n from (select * from %1.%3 except "
                                     "select * from %2.%3)")
                          .arg(a, b, t))
                .front()
                .value(QStringLiteral("n"))
                .toLongLong();
        };
        const auto rows = [&](const QString& schema) {
            return source.db.rows(QStringLiteral("select count(*) as n from %1.%2").arg(schema, t))
                .front()
                .value(QStringLiteral("n"))
                .toLongLong();
        };
        // Equal counts together with no source row missing make the tables match row for row.
        EXPECT_EQ(rows(QStringLiteral("main")), rows(QStringLiteral("restored")));
        EXPECT_EQ(differing(QStringLiteral("main"), QStringLiteral("restored")), 0);
    }
    source.db.exec(QStringLiteral("detach database restored"));
    target.saveInvoice(QStringLiteral("NEXT"));
    // NEXT gets id 1000001, so the autoincrement sequence went on from the million rows in the
    // backup.
    EXPECT_EQ(target.db.house.count(sql::kCountInvoicesById, {{QStringLiteral(":iid"), 1000001}}),
              1);
}

} // namespace

namespace {

int modeOf(const QString& path) {
    struct stat info {};
    // The mode bits, setuid, setgid and sticky included, or -1 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// With the delivered key public, a file others can read gives away every invoice: the
// database, its backups and safety copies are the owner's alone, or also the group's where the
// program folder is set up for a group.
TEST(Restore, FilesThatHoldTheInvoicesAreTheOwnersOrTheSharedGroups) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "group folder" : "own folder");
        QTemporaryDir dir;
        if (shared) {
            // 02770 gives the folder setgid and gives owner and group full access, which is what
            // makes it a group folder here.
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
        }
        const int expected = shared ? 0660 : 0600;
        const QString database = dir.filePath(QStringLiteral("kbwDemo.mdb"));
        data::createDeliveredDatabase(database, QString::fromLatin1(kDeliveredKey));
        EXPECT_EQ(modeOf(database), expected);

        // A database an older version left readable by all is closed to others when opened.
        ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0644), 0);
        Tdbhouse house;
        house.openConnection(database, QString::fromLatin1(kDeliveredKey));
        EXPECT_EQ(modeOf(database), 0640);
        // Reset to the expected mode, so the backup and restore below start from it.
        ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), expected), 0);

        const maintenance::Backed backed = maintenance::backupDatabase(
            house, QString::fromLatin1(kDeliveredKey), dir.filePath(QStringLiteral("copies")),
            dir.path());
        // The backup folder is made inside dir, so in a group folder the backup gets 0660.
        EXPECT_EQ(modeOf(backed.file), expected); // a folder made in a shared one is shared
        const maintenance::Restored restored =
            maintenance::restoreDatabase(house, database, backed.file, QString::fromLatin1(kDeliveredKey));
        EXPECT_EQ(modeOf(database), expected);
        // The database after the restore and its safety copy both keep the folder's mode.
        EXPECT_EQ(modeOf(restored.safetyCopy), expected);
    }
}

} // namespace
