// A file to restore comes from outside: only a database of our own schema, with passwords
// hashed as we hash them, is taken, and its rows go into a database the program makes itself.

#include "backup_fixture.h"

#include "data/errors.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/schema_check.h"
#include "platform/instance_lock.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

using maintenance::BackupError;
using maintenance::Outcome;

// Turns the UTF-8 message constants into QString, so they can be compared with what a BackupError
// carries.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The schema entries of a database file, sorted.
std::vector<data::SchemaEntry> entriesOf(const QString& path) {
    // Reads sqlite_master four times, one column per query, each ordered by name. Names are unique
    // in a schema, so the four lists line up index by index and each index gives one entry. A null
    // sql, as SQLite keeps for automatic indexes, becomes an empty string.
    RawConnection file(path);
    std::vector<data::SchemaEntry> entries;
    const QVariantList types = file.exec(QStringLiteral("select type from sqlite_master order by name"));
    const QVariantList names = file.exec(QStringLiteral("select name from sqlite_master order by name"));
    const QVariantList tables =
        file.exec(QStringLiteral("select tbl_name from sqlite_master order by name"));
    const QVariantList sqls = file.exec(QStringLiteral("select sql from sqlite_master order by name"));
    for (qsizetype i = 0; i < names.size(); ++i)
        entries.push_back({types[i].toString(), names[i].toString(), tables[i].toString(),
                           sqls[i].toString()});
    return entries;
}

std::vector<data::SchemaEntry> sorted(std::vector<data::SchemaEntry> entries) {
    // Sorts by name alone. Names are unique, so the order is total, and both sides of a comparison
    // go through the same sort whatever order they came in.
    std::ranges::sort(entries, {}, &data::SchemaEntry::name);
    return entries;
}

// A good backup of three invoices, which each case then spoils in its own way.
struct Hostile : BackupFixture {
    // Holds the spoiled copies and is removed with the fixture, so cases never see each other's
    // files.
    QTemporaryDir dir;
    QString good;
    Hostile() {
        for (const char* number : {"H1", "H2", "H3"})
            saveInvoice(QLatin1String(number));
        // The backup of H1 to H3 goes to the default folder, and good points at it. Each spoiled
        // copy is made from it, so good itself is never changed.
        maintenance::backupDatabase(db.house, key, maintenance::defaultBackupFolder(folder()), folder());
        good = defaultBackup();
    }
    // Copies good under name plus .mdb and runs the statements straight on the copy, in order,
    // without any check of ours. Order matters where a later statement depends on an earlier one,
    // as in the version-6 case, where the drops come before the user_version.
    QString spoiled(const QString& name, const QStringList& statements) {
        const QString path = dir.filePath(name + QStringLiteral(".mdb"));
        // EXPECT rather than ASSERT, since googletest allows ASSERT only in functions that return
        // void.
        EXPECT_TRUE(QFile::copy(good, path));
        RawConnection file(path);
        for (const QString& statement : statements)
            file.exec(statement);
        return path;
    }
};

TEST(HostileRestore, OnlyOurSchemaAndOurHashesAreTakenAndNothingChanges) {
    Hostile f;
    // An argon2id string in the standard encoded form, whose memory and time costs are far above
    // the ones our own hashes carry. A backup holding it must be refused as foreign.
    const QString hostileHash = QStringLiteral(
        "$argon2id$v=19$m=4194304,t=4000000,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
        "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
    // Each case spoils its own copy of good with statements and names the message constant
    // expected. Triggers, views, extra tables, indexes and virtual tables, a table of ours with
    // other text, a wrong user_version and foreign password values each stand for one way a file
    // can differ from ours.
    const struct {
        const char* name;
        QStringList statements;
        const char* message;
        const char* named; // what the cause must name
    } cases[] = {
        {"trigger-deletes",
         {"create trigger t1 after insert on sw_djb begin delete from sw_djb where iid % 2 = 0; end"},
         maintenance::kNotABackup, "t1"},
        {"trigger-discount",
         {"create trigger t2 after insert on sw_djb begin update sw_djb set je = je * 0.9 "
          "where iid = new.iid; end"},
         maintenance::kNotABackup, "t2"},
        {"trigger-password",
         {"create trigger keep after update on zgxxb begin update zgxxb set mm = old.mm; end"},
         maintenance::kNotABackup, "keep"},
        {"view", {"create view v as select * from sw_djb"}, maintenance::kNotABackup, "v"},
        {"extra-table", {"create table notes(x)"}, maintenance::kNotABackup, "notes"},
        {"extra-index", {"create index sw_djb_extra on sw_djb(fkdw)"}, maintenance::kNotABackup,
         "sw_djb_extra"},
        {"fts3", {"create virtual table ft using fts3(x)"}, maintenance::kNotABackup, "ft"},
        {"rtree", {"create virtual table rt using rtree(id, a, b)"}, maintenance::kNotABackup, "rt"},
        {"our-table-other-text",
         {"drop table sw_dwmcb",
          "create table sw_dwmcb (iid INTEGER PRIMARY KEY AUTOINCREMENT, dwmc TEXT, "
          "pyzjh TEXT COLLATE NOCASE, bh TEXT DEFAULT (random()))"},
         maintenance::kNotABackup, "sw_dwmcb"},
        {"version-99", {"PRAGMA user_version = 99"}, maintenance::kNotABackup, "99"},
        {"version-0", {"PRAGMA user_version = 0"}, maintenance::kNotABackup, "0"},
        {"plaintext-password", {"update zgxxb set mm = '1'"}, maintenance::kForeignPassword, "005"},
        {"costly-hash", {QStringLiteral("update zgxxb set mm = '%1'").arg(hostileHash)},
         maintenance::kForeignPassword, "005"},
        {"argon2i-hash",
         {"update zgxxb set mm = replace(mm, '$argon2id$', '$argon2i$')"},
         maintenance::kForeignPassword, "005"},
    };
    // The live database's bytes before any case. After each refusal they must be the same.
    const QByteArray before = readFile(f.db.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from good, so the spoilings never add up.
        const QString file = f.spoiled(QLatin1String(c.name), c.statements);
        // Kept to show that the restore only read the chosen file and wrote nothing into it.
        const QByteArray hostile = readFile(file);
        try {
            // Must throw BackupError. Coming back normally counts as a failure.
            maintenance::restoreDatabase(f.db.house, f.db.path(), file, f.key);
            ADD_FAILURE() << "restored";
        } catch (const BackupError& e) {
            // Compares pointers, not text. It holds only for the entries that store the
            // kForeignPassword constant itself, and those get a prefix check that names operator
            // 005 instead of an exact match.
            if (c.message == maintenance::kForeignPassword)
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("备份中操作员 005（系统管理员）")))
                    << e.text().toStdString();
            else
                EXPECT_EQ(e.message(), utf8(c.message));
            // The cause must name what was refused: the trigger, view, table or index, the stray
            // version number, or operator 005.
            EXPECT_TRUE(e.text().contains(QLatin1String(c.named))) << e.text().toStdString();
        }
        // The live file, the chosen file and the connection are all as before, whichever check
        // refused.
        EXPECT_EQ(readFile(f.db.path()), before);
        EXPECT_EQ(readFile(file), hostile); // only looked at
        EXPECT_TRUE(f.db.house.connected());
    }
    // No file left over from the refused restores in the program folder.
    EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
    // No safety copy was made either. Safety copies take the database's name followed by a dash,
    // as the restore tests show.
    EXPECT_EQ(QDir(f.folder()).entryList({QStringLiteral("kbwDemo-*")}), QStringList{});
}

TEST(HostileRestore, TheRestoredFileIsOneTheProgramMadeWithTheRowsAndNumbersOfTheBackup) {
    Hostile f;
    // The last invoice was deleted before the backup: its number is not handed out again.
    f.saveInvoice(QStringLiteral("H4"));
    // H4 is saved and then deleted before the backup, so the backup holds H1 to H3 while its
    // autoincrement sequence has already used H4's id.
    f.db.exec(QStringLiteral("delete from sw_djb where jdph = 'H4'"));
    maintenance::backupDatabase(f.db.house, f.key, maintenance::defaultBackupFolder(f.folder()), f.folder());
    // Saved only in the live database after the backup, so the restore must drop it.
    f.saveInvoice(QStringLiteral("AFTER"));
    const maintenance::Restored restored =
        maintenance::restoreDatabase(f.db.house, f.db.path(), f.defaultBackup(), f.key);
    ASSERT_EQ(restored.outcome, Outcome::Done);
    // The restored file's schema is exactly the current one, and not whatever text the backup
    // held.
    EXPECT_EQ(sorted(entriesOf(f.db.path())), sorted(data::currentSchemaEntries()));
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"H1", "H2", "H3"}));
    f.saveInvoice(QStringLiteral("H5"));
    // The expected 5 is one past H4's id. If the backup's sequence were lost, SQLite's
    // AUTOINCREMENT would fall back to the largest id left plus one, and H5 would get 4.
    EXPECT_EQ(f.db.rows(QStringLiteral("select iid from sw_djb where jdph = 'H5'"))
                  .front()
                  .value(QStringLiteral("iid"))
                  .toInt(),
              5);
    // The operators come back with their passwords.
    EXPECT_TRUE(data::verifyPassword(
        f.db.rows(QStringLiteral("select mm from zgxxb")).front().value("mm").toString(),
        QStringLiteral("1")));
}

// A database of the first version, as that version wrote it, is still restored, and so is one
// that the program upgraded since.
TEST(HostileRestore, DatabasesOfEarlierVersionsAreOurs) {
    // Builds, by hand, a file as the first version wrote it: five tables, five indexes and
    // user_version 1, with one invoice, one company and operator 005.
    BackupFixture f;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("v1.mdb"));
    {
        RawConnection file(first);
        // The id column every table starts with.
        const QString key = QStringLiteral("iid INTEGER PRIMARY KEY AUTOINCREMENT, ");
        const QString invoice = QStringLiteral(
            "jdph TEXT COLLATE NOCASE, jqbm TEXT, skdw TEXT, swdjh TEXT, kprq TEXT, sky TEXT, "
            "fwxm TEXT, je REAL, jedx TEXT, skm TEXT, fkdw TEXT COLLATE NOCASE, fkdwpyzjh TEXT "
            "COLLATE NOCASE, pm1 TEXT, gg1 TEXT, dw1 TEXT, sl1 REAL, dj1 REAL, je1 REAL, pm2 "
            "TEXT, gg2 TEXT, dw2 TEXT, sl2 REAL, dj2 REAL, je2 REAL, pm3 TEXT, gg3 TEXT, dw3 "
            "TEXT, sl3 REAL, dj3 REAL, je3 REAL, pm4 TEXT, gg4 TEXT, dw4 TEXT, sl4 REAL, dj4 "
            "REAL, je4 REAL, fphm TEXT, fkfbh TEXT, skfbh TEXT, fpdm TEXT, fphmr TEXT, fkfs "
            "TEXT, hylb TEXT");
        // The staging table sw_djbdy has the invoice columns, but all as TEXT and without NOCASE.
        // For example, "je REAL" becomes "je TEXT". The chained replace edits staging in place.
        QString staging = invoice;
        staging.replace(QStringLiteral(" REAL"), QStringLiteral(" TEXT"))
            .replace(QStringLiteral(" COLLATE NOCASE"), QString());
        for (const QString& statement : {
                 QStringLiteral("CREATE TABLE zgxxb (") + key + "py TEXT, zgxm TEXT, bz TEXT, mm TEXT)",
                 QStringLiteral("CREATE TABLE sw_dwmcb (") + key +
                     "dwmc TEXT COLLATE NOCASE, pyzjh TEXT COLLATE NOCASE, bh TEXT)",
                 QStringLiteral("CREATE TABLE sw_jyxmb (") + key +
                     "jyxm TEXT COLLATE NOCASE, pyzjh TEXT COLLATE NOCASE, gg TEXT, dw TEXT)",
                 QStringLiteral("CREATE TABLE sw_djb (") + key + invoice + ')',
                 QStringLiteral("CREATE TABLE sw_djbdy (") + key + staging + ')',
                 QStringLiteral("CREATE INDEX sw_djb_jdph ON sw_djb (jdph)"),
                 QStringLiteral("CREATE INDEX sw_djb_kprq ON sw_djb (kprq)"),
                 QStringLiteral("CREATE INDEX sw_dwmcb_dwmc ON sw_dwmcb (dwmc)"),
                 QStringLiteral("CREATE INDEX sw_jyxmb_jyxm ON sw_jyxmb (jyxm)"),
                 QStringLiteral("CREATE INDEX zgxxb_py ON zgxxb (py)"),
                 QStringLiteral("PRAGMA user_version = 1"),
                 QStringLiteral("insert into sw_djb (jdph, kprq, je) values ('V1', '2024-01-02', 3.5)"),
                 QStringLiteral("insert into sw_dwmcb (dwmc, pyzjh) values ('北京', 'BJ')"),
             })
            file.exec(statement);
        // The operator is inserted on its own so the hash can be bound as a parameter. bz is left
        // null here, and the restore is later expected to fill it.
        file.exec(QStringLiteral("insert into zgxxb (py, zgxm, mm) values ('005', '系统管理员', :mm)"),
                  {{QStringLiteral(":mm"), data::hashPassword(QStringLiteral("1"))}});
    }
    // The same file once the program has upgraded it: its rebuilt tables renamed into place.
    const QString upgraded = dir.filePath(QStringLiteral("upgraded.mdb"));
    // The copy is made before opening, so first stays exactly as the first version wrote it.
    ASSERT_TRUE(QFile::copy(first, upgraded));
    {
        // The scope closes this connection before either file is restored.
        Tdbhouse house;
        house.openConnection(upgraded, f.key);
    }
    // Both files are restored in turn into the same live database. Each restore replaces what the
    // one before left, so each check sees only that file's rows.
    for (const QString& file : {first, upgraded}) {
        SCOPED_TRACE(file.toStdString());
        const maintenance::Restored restored = maintenance::restoreDatabase(f.db.house, f.db.path(), file, f.key);
        ASSERT_EQ(restored.outcome, Outcome::Done);
        EXPECT_EQ(f.numbersIn(f.db.path()), QStringList{QStringLiteral("V1")});
        EXPECT_EQ(sorted(entriesOf(f.db.path())), sorted(data::currentSchemaEntries()));
        // What an upgrade writes into the rows, a restore writes too.
        EXPECT_EQ(f.db.rows(QStringLiteral("select bz from zgxxb where py = '005'"))
                      .front()
                      .value(QStringLiteral("bz"))
                      .toString(),
                  QString::fromUtf8(data::kDeliveredOperatorType));
    }
}

TEST(HostileRestore, PasswordHashesAreOursOrMatchNothing) {
    // A fresh hash of the password that the checks below verify against.
    const QString ours = data::hashPassword(QStringLiteral("秘密"));
    EXPECT_TRUE(data::isOurPasswordHash(ours));
    EXPECT_TRUE(data::verifyPassword(ours, QStringLiteral("秘密")));
    // A prefix of the password must not verify.
    EXPECT_FALSE(data::verifyPassword(ours, QStringLiteral("秘")));
    QString costly = ours;
    // Replaces both costs in one match, since m and t stand side by side in the encoded
    // parameters.
    costly.replace(QRegularExpression(QStringLiteral("m=\\d+,t=\\d+")),
                   QStringLiteral("m=4194304,t=4000000"));
    QString slightlyCheaper = ours;
    // Only the time cost changes, to 1. Memory and lanes stay as ours.
    slightlyCheaper.replace(QRegularExpression(QStringLiteral("t=\\d+")), QStringLiteral("t=1"));
    QString twoLanes = ours;
    // The $ after p=1 keeps the match to the whole lanes parameter, so p=1 becomes p=2 and nothing
    // else.
    twoLanes.replace(QStringLiteral(",p=1$"), QStringLiteral(",p=2$"));
    for (const QString& stored :
         {QStringLiteral("秘密"), QStringLiteral("1"), QString(), costly, twoLanes,
          QString(ours).replace(QStringLiteral("$argon2id$"), QStringLiteral("$argon2i$")),
          ours.chopped(1), ours + QStringLiteral("A")}) {
        SCOPED_TRACE(stored.toStdString());
        // Each value is neither ours nor verifies. Even the stored password text itself, 秘密, is
        // not compared as a plain password.
        EXPECT_FALSE(data::isOurPasswordHash(stored));
        EXPECT_FALSE(data::verifyPassword(stored, QStringLiteral("秘密")));
    }
    // A cost a little off ours is still ours (the hash itself then does not match).
    EXPECT_TRUE(data::isOurPasswordHash(slightlyCheaper));
}

TEST(HostileRestore, AToolRestoreWaitsForTheProgramToEndAndTheProgramNoticesAReplacement) {
    Hostile f;
    {
        // The running program holds its folder.
        platform::InstanceLock program(f.folder(), platform::InstanceLock::Kind::Shared);
        ASSERT_TRUE(program.held());
        const QByteArray before = readFile(f.db.path());
        try {
            // f.good is a sound backup, so the refusal can only come from the lock.
            maintenance::restoreDatabase(f.db.house, f.db.path(), f.good, f.key);
            ADD_FAILURE() << "restored under a running program";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.message(), utf8(maintenance::kFolderInUse));
        }
        EXPECT_EQ(readFile(f.db.path()), before);
    }
    // Replaced anyway, behind the program's back: the next statement says so.
    const QString other = f.folder() + QStringLiteral("/other.mdb");
    ASSERT_TRUE(QFile::copy(f.good, other));
    // rename puts another file under the database's path while the connection still has the old
    // one open.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(f.db.path()).constData()), 0);
    try {
        // The first save after the swap must throw DatabaseReplacedError, and its message must
        // contain the restart wording.
        f.saveInvoice(QStringLiteral("LOST"));
        ADD_FAILURE() << "saved into the replaced file";
    } catch (const data::DatabaseReplacedError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("重新启动"))) << e.what();
    }
}

} // namespace

// A backup of version 6 (before the tables of the numbered forms) is ours and restores into the
// current schema; a current backup brings the forms' rows back with the invoices.
TEST(HostileRestore, VersionSixBackupsRestoreAndCurrentOnesKeepTheFormsRows) {
    Hostile f;
    // Turns good into a version-6 backup: the numbered forms' tables and their index are dropped,
    // and then the version is set to 6.
    const QString v6 = f.spoiled(QStringLiteral("v6"),
                                 {QStringLiteral("DROP TABLE fp_lyb"), QStringLiteral("DROP TABLE fp_zfb"),
                                  QStringLiteral("DROP TABLE fp_dyrz"), QStringLiteral("DROP TABLE sw_djb_sc"),
                                  QStringLiteral("DROP INDEX sw_djb_fpdm"),
                                  QStringLiteral("PRAGMA user_version = 6")});
    maintenance::Restored restored = maintenance::restoreDatabase(f.db.house, f.db.path(), v6, f.key);
    ASSERT_EQ(restored.outcome, Outcome::Done);
    EXPECT_EQ(f.numbersIn(f.db.path()), (QStringList{"H1", "H2", "H3"}));
    // The restore builds the current schema, the dropped tables included, and fills it from the
    // version-6 rows.
    EXPECT_EQ(sorted(entriesOf(f.db.path())), sorted(data::currentSchemaEntries()));

    // Rows in the forms' tables, taken into the next backup.
    f.db.exec(QStringLiteral("insert into fp_lyb (fpdm, qshm, zzhm) values ('011', '001', '100')"));
    f.db.exec(QStringLiteral("insert into fp_zfb (fpdm, fphm, zflx) values ('011', '002', 3)"));
    maintenance::backupDatabase(f.db.house, f.key, maintenance::defaultBackupFolder(f.folder()), f.folder());
    // Deleted after the backup, so only the restore can bring the row back.
    f.db.exec(QStringLiteral("delete from fp_lyb"));
    restored = maintenance::restoreDatabase(f.db.house, f.db.path(), f.defaultBackup(), f.key);
    ASSERT_EQ(restored.outcome, Outcome::Done);
    // '001' followed by '100' gives '001100'. The leading zeros survive the round trip, so the
    // values stay text.
    EXPECT_EQ(RawConnection(f.db.path()).exec(QStringLiteral("select qshm || zzhm from fp_lyb")),
              QVariantList{QStringLiteral("001100")});
    EXPECT_EQ(RawConnection(f.db.path()).exec(QStringLiteral("select fphm from fp_zfb")),
              QVariantList{QStringLiteral("002")});
}
