/*
 * Checks the encrypted SQLite database behind Tdbhouse: the delivered file's tables and operator,
 * files that must be refused without change, waiting on another connection's lock, read-only files
 * or folders, creation that fails, and password checks. Opening failures are told apart as
 * data::OpenError and data::ReadOnlyError. ReadOnly takes write access away for one test and
 * restores it when destroyed. Writes from outside go through RawConnection or TestDatabase::exec.
 */
#include "data/errors.h"
#include "data/login.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/statements.h"

#include "support/files.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

TEST(Database, DeliveredDatabaseIsEncryptedAndHoldsTheSuperUserWithAHashedPassword) {
    TestDatabase db;
    // A plain SQLite file starts with this header, so its absence shows the file is encrypted.
    EXPECT_FALSE(readFile(db.path()).startsWith("SQLite format 3"));
    EXPECT_EQ(db.house.democnn.tables(),
              (QStringList{"fp_dyrz", "fp_lyb", "fp_zfb", "sqlite_sequence", "sw_djb", "sw_djb_sc",
                           "sw_djbdy", "sw_dwmcb", "sw_jyxmb", "zgxxb"}));
    const auto operators = db.rows(sql::text(sql::kOperatorsByIid));
    ASSERT_EQ(operators.size(), 1u);
    EXPECT_EQ(operators[0]["py"].toString(), QStringLiteral("005"));
    // The delivered operator "005" has an argon2id hash, not a clear password, and the other
    // listed tables start empty.
    EXPECT_TRUE(operators[0]["mm"].toString().startsWith(QStringLiteral("$argon2id$")));
    for (const char* table : {"zgxxb", "sw_dwmcb", "sw_jyxmb", "sw_djb"}) {
        EXPECT_EQ(db.rows(QStringLiteral("select * from %1").arg(QLatin1String(table))).size(),
                  std::string(table) == "zgxxb" ? 1u : 0u);
    }
    // Creating the delivered database over a path that already holds one must throw OpenError.
    EXPECT_THROW(data::createDeliveredDatabase(db.path(), QStringLiteral("x")), data::OpenError);
}

TEST(Database, FilesThatAreNotOurDatabaseFailToOpenAndStayUntouched) {
    TestDatabase db;
    const QString key = QString::fromLatin1(kDeliveredKey);
    // Shadows the writeFile from support/files.h and returns the path written, so it can go
    // straight into a case.
    auto writeFile = [&](const char* name, const QByteArray& bytes) {
        QFile f(db.program.file(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString foreign = db.program.file(QStringLiteral("foreign.mdb"));
    // An unencrypted database with a zgxxb table but none of the other tables.
    RawConnection(foreign).exec(QStringLiteral("CREATE TABLE zgxxb (py TEXT)"));
    struct Case {
        const char* what;
        QString path;
        QString key;
    };
    const Case cases[] = {
        {"wrong key", db.path(), QStringLiteral("wrong key")},
        {"missing file", db.program.file(QStringLiteral("missing.mdb")), key},
        {"empty file", writeFile("empty.mdb", {}), key},
        {"not a database", writeFile("plain.mdb", QByteArray(3000, 'x')), key},
        {"a database without our tables", foreign, key},
    };
    // Every case must throw OpenError, not succeed and not throw ReadOnlyError. The house must
    // stay unconnected, and the file must not be created, removed or changed.
    for (const Case& c : cases) {
        const QByteArray before = readFile(c.path);
        const bool existed = QFile::exists(c.path);
        Tdbhouse other;
        try {
            other.openConnection(c.path, c.key);
            ADD_FAILURE() << c.what << " opened";
        } catch (const data::ReadOnlyError& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        } catch (const data::OpenError&) {
        }
        EXPECT_FALSE(other.connected()) << c.what;
        EXPECT_EQ(QFile::exists(c.path), existed) << c.what;
        EXPECT_EQ(readFile(c.path), before) << c.what;
    }
}

// Another program holds the database locked while this one starts: the opening waits for it.
TEST(Database, LockHeldByAnotherConnectionIsWaitedForAtOpen) {
    TestDatabase db;
    // Fulfilled once the other connection holds an exclusive lock with an uncommitted insert.
    std::promise<void> locked;
    std::thread holder([&] {
        RawConnection other(db.path());
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        other.exec(QString::fromUtf8(sql::kInsertPayer[0]), {{":dwmc", "甲"}, {":pyzjh", "J"}});
        locked.set_value();
        // The lock is held for 300 ms, so the open in the main thread has to wait for the commit.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec(QStringLiteral("COMMIT"));
    });
    locked.get_future().wait();
    Tdbhouse late;
    EXPECT_NO_THROW(late.openConnection(db.path(), QString::fromLatin1(kDeliveredKey)));
    holder.join();
    // The insert committed by the other connection is visible to the late one: one row.
    EXPECT_EQ(late.count(sql::kCountPayersByName, {{":dwmc", "甲"}}), 1);
}

namespace {

// Denies this process writing to the database file or to its folder alone: by permissions, or,
// for root, whom permissions do not stop, by read-only bind mounts.
class ReadOnly {
public:
    // Without root, the file or folder is set to owner read and execute only, and the old mode is
    // kept for the destructor. If that fails, path_ is cleared so the test skips.
    ReadOnly(TestDatabase& db, bool folder) {
        const QString program = db.program.folder();
        if (geteuid() != 0) {
            denied_ = folder ? program : db.path();
            mode_ = QFile::permissions(denied_);
            path_ = db.path();
            if (!QFile::setPermissions(denied_, QFile::ReadOwner | QFile::ExeOwner))
                path_.clear();
            return;
        }
        // As root, the file is bound over itself and remounted read-only.
        if (!folder) {
            path_ = bind(db.path(), db.path(), true) ? db.path() : QString();
            return;
        }
        // A read-only view of the folder, with the file itself bound writable into it.
        const QString view = program + QStringLiteral("/view");
        const QString file = view + QStringLiteral("/kbwDemo.mdb");
        // Only the folder is closed to writing, so SQLite can still open the file but cannot
        // create a side file such as the -journal next to it.
        if (QDir().mkpath(view) && bind(program, view, true) && bind(db.path(), file, false))
            path_ = file;
    }
    // Mounts are undone newest first, since the file mount sits inside the folder view, and the
    // permissions are then put back.
    ~ReadOnly() {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            umount2(it->constData(), MNT_DETACH);
        if (!denied_.isEmpty())
            QFile::setPermissions(denied_, mode_);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // The database file as seen through the restriction; empty when it could not be made.
    QString path() const { return path_; }

private:
    // A bind mount ignores MS_RDONLY on the first call, so read-only needs a second remount. The
    // target is recorded as soon as the bind succeeds, so the destructor undoes it even if the
    // remount fails.
    bool bind(const QString& from, const QString& to, bool readOnly) {
        const QByteArray source = from.toLocal8Bit();
        const QByteArray target = to.toLocal8Bit();
        if (mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mounts_ << target;
        return !readOnly || mount(nullptr, target.constData(), nullptr,
                                  MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    QString path_;
    QList<QByteArray> mounts_;
    QString denied_;
    // Read only when denied_ is set.
    QFileDevice::Permissions mode_;
};

} // namespace

// In both cases the open must throw ReadOnlyError with a Chinese message that starts with the path
// and says it is read-only. The house must stay unconnected, the file unchanged, and no -journal
// left behind.
TEST(Database, ReadOnlyFileOrFolderIsFoundAtOpenAndSaidInChinese) {
    for (const bool folder : {false, true}) {
        TestDatabase db;
        const ReadOnly readOnly(db, folder);
        if (readOnly.path().isEmpty())
            GTEST_SKIP() << "writing cannot be denied here";
        const QString file = readOnly.path();
        const QByteArray before = readFile(file);
        Tdbhouse house;
        try {
            house.openConnection(file, QString::fromLatin1(kDeliveredKey));
            ADD_FAILURE() << "opened for writing; folder only: " << folder;
        } catch (const data::ReadOnlyError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库文件 ") + file)) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("是只读的"))) << e.what();
        }
        EXPECT_FALSE(house.connected());
        EXPECT_EQ(readFile(file), before);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
    }
}

TEST(Database, NewDatabaseThatFailsLeavesNoFileAndSaysWhy) {
    TempProgram program;
    const QString path = program.file(QStringLiteral("kbwDemo.mdb"));
    try {
        // An empty key must be refused with a message about the empty password, and no file may be
        // left.
        data::createDeliveredDatabase(path, QString());
        ADD_FAILURE() << "created with an empty key";
    } catch (const data::OpenError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库密码为空"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(path));

    // A disk that fills up while the new database is written.
    const QString small = program.file(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    // Only root can mount a tmpfs. At 16 KiB it fills up while the new database is written.
    if (geteuid() != 0 ||
        mount("piaoju-test", small.toLocal8Bit().constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    try {
        data::createDeliveredDatabase(small + QStringLiteral("/kbwDemo.mdb"),
                                      QString::fromLatin1(kDeliveredKey));
        ADD_FAILURE() << "a database was created on a full disk";
    } catch (const data::OpenError& e) {
        // The expected text pairs the Chinese explanation with SQLite's own error words.
        EXPECT_EQ(e.message(),
                  QStringLiteral("磁盘已满，数据无法写入数据库（database or disk is full）"));
    }
    // Nothing may be left on the small file system, hidden files included.
    EXPECT_TRUE(QDir(small).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    umount2(small.toLocal8Bit().constData(), MNT_DETACH);
}

TEST(Database, OperatorPasswordIsVerifiedAgainstItsHash) {
    TestDatabase db;
    // "007" is stored with the hash of an empty password, and "plain" with a clear "1" in mm.
    db.exec(QString::fromUtf8(sql::kInsertOperator[0]), {{":py", QStringLiteral("007")},
                                                         {":zgxm", QStringLiteral("张三")},
                                                         {":bz", QStringLiteral("收款员")},
                                                         {":mm", data::hashPassword(QString())}});
    db.exec(QString::fromUtf8(sql::kInsertOperator[0]), {{":py", QStringLiteral("plain")},
                                                         {":zgxm", QStringLiteral("李四")},
                                                         {":bz", QString()},
                                                         {":mm", QStringLiteral("1")}});
    struct Case {
        const char* number;
        const char* password;
        bool ok;
    };
    // A number with a leading space is not trimmed to match "005", and an unknown number such as
    // "006" fails like a wrong password.
    const Case cases[] = {
        {"005", "1", true},
        {"005", "2", false},
        {"005", "", false},
        {"006", "1", false},
        {"007", "", true},
        {"007", "1", false},
        {"plain", "1", false}, // a stored clear text
                               // matches nothing
        {" 005", "1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data::operatorPasswordMatches(db.house, QString::fromUtf8(c.number),
                                                QString::fromUtf8(c.password)),
                  c.ok)
            << c.number << '/' << c.password;
    }
}
