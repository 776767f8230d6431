#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/program_layout.h"
#include "data/schema.h"
#include "platform/global.h"

#include "support/files.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kTemplate = QStringLiteral(PIAOJU_SOURCE_DIR "/resources/report/st.rmf");

struct Folder {
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QString executable() const { return file("piaoju"); }
    void layOut() const { data::layOutProgramFolder(dir.path(), executable(), kTemplate); }
};

// The delivered operator logs in with the delivered password: the database is whole.
void expectDeliveredDatabase(const QString& path, const QString& key) {
    Tdbhouse house;
    house.openConnection(path, key);
    EXPECT_TRUE(house.connected());
}

// A process that begins a large transaction on `path`, writes part of it into the file and is
// killed before it commits: the file and a hot journal are left as a power cut leaves them.
void cutOffATransaction(const QString& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            RawConnection c(path);
            c.exec(QStringLiteral("PRAGMA cache_size = 8"));
            c.exec(QStringLiteral("BEGIN IMMEDIATE"));
            c.exec(QStringLiteral("CREATE TABLE filler (x)"));
            // More pages than the cache holds: the engine writes some into the file.
            c.exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 200) INSERT INTO filler SELECT randomblob(2000) FROM n"));
            ::_exit(0); // before the connection's close could roll the transaction back
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path + QStringLiteral("-journal")));
}

} // namespace

TEST(ProgramLayout, ANewFolderGetsTheDeliveredFilesAsLayOutProgramPutsThem) {
    Folder f;
    ASSERT_TRUE(data::isNewProgramFolder(f.dir.path()));
    f.layOut();
    EXPECT_EQ(readFile(f.file("report/st.rmf")), readFile(kTemplate));
    EXPECT_EQ(readFile(f.file("report/fpsy.rmf")),
              readFile(QStringLiteral(PIAOJU_SOURCE_DIR "/resources/report/fpsy.rmf")));
    EXPECT_TRUE(QFileInfo(f.file("backup")).isDir());
    expectDeliveredDatabase(f.file("kbwDemo.mdb"), QStringLiteral("q7w2e9r4t6y8"));
    const QByteArray ini = readFile(f.file("piaoju.ini"));
    EXPECT_TRUE(ini.startsWith("[Judge]\n")) << ini.toStdString();
    for (const TGlobal::Key& key : TGlobal::keys())
        EXPECT_TRUE(ini.contains(QByteArray("\n") + key.name + "=")) << key.name;
    EXPECT_FALSE(data::isNewProgramFolder(f.dir.path()));
}

TEST(ProgramLayout, NothingTheUserHasIsReplacedAndAKeyPutThereFirstIsUsed) {
    Folder f;
    QDir(f.dir.path()).mkpath(QStringLiteral("report"));
    writeFile(f.file("report/st.rmf"), "the user's own template");
    // An administrator prepared the folder with a key of the shop's own.
    writeFile(f.file("piaoju.ini"), "[Judge]\nstr_skdw=华强电子\n[Database]\nPassword=shop-key\n");
    ASSERT_TRUE(data::isNewProgramFolder(f.dir.path()));
    f.layOut();
    EXPECT_EQ(readFile(f.file("report/st.rmf")), "the user's own template");
    expectDeliveredDatabase(f.file("kbwDemo.mdb"), QStringLiteral("shop-key"));
    EXPECT_EQ(TGlobal(f.executable()).str_skdw, QStringLiteral("华强电子"));

    // Laying out again leaves the database as it is.
    const QByteArray database = readFile(f.file("kbwDemo.mdb"));
    f.layOut();
    EXPECT_EQ(readFile(f.file("kbwDemo.mdb")), database);
}

TEST(ProgramLayout, AFolderThatLostItsDatabaseButKeptItsBackupsIsNotNew) {
    struct Case {
        const char* what;
        bool database, backup, settings;
        bool isNew;
    };
    for (const Case& c :
         {Case{"empty", false, false, false, true}, Case{"settings only", false, false, true, true},
          Case{"backups, no database", false, true, true, false},
          Case{"a database", true, false, false, false}}) {
        Folder f;
        if (c.database)
            writeFile(f.file("kbwDemo.mdb"), "x");
        if (c.backup)
            QDir(f.dir.path()).mkdir(QStringLiteral("backup"));
        if (c.settings)
            writeFile(f.file("piaoju.ini"), "[Judge]\n");
        EXPECT_EQ(data::isNewProgramFolder(f.dir.path()), c.isNew) << c.what;
    }
}

TEST(ProgramLayout, AFolderSharedByAGroupGetsADatabaseTheGroupCanWrite) {
    Folder f;
    ASSERT_EQ(::chmod(QFile::encodeName(f.dir.path()).constData(), 02770), 0);
    const mode_t before = ::umask(007);
    f.layOut();
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f.file("kbwDemo.mdb")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST(ProgramLayout, ADatabaseThatCannotBeMadeIsAnError) {
    Folder f;
    writeFile(f.file("piaoju.ini"), "[Database]\nPassword=\n");
    EXPECT_THROW(f.layOut(), platform::DatabaseKeyError);
    EXPECT_FALSE(QFile::exists(f.file("kbwDemo.mdb")));
    EXPECT_TRUE(data::isNewProgramFolder(f.dir.path())) << "the next start tries again";
}

// A first start that a power cut or a kill interrupted while an earlier version made the database
// in place left an empty file, or one that its journal rolls back to empty: the next start makes
// the database anew instead of saying "data error" for ever. A real database with the journal of
// an interrupted save is the shop's, and stays.
TEST(ProgramLayout, ADatabaseThatWasNeverMadeIsMadeAtTheNextStart) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> leave;
        bool unmade;
    };
    const auto empty = [](const QString& path) { writeFile(path, {}); };
    for (const Case& c : {
             Case{"an empty file", empty, true},
             Case{"an empty file and the journal of its first transaction",
                  [&](const QString& path) {
                      empty(path);
                      cutOffATransaction(path);
                      ASSERT_GT(QFileInfo(path).size(), 0) << "nothing reached the file";
                  },
                  true},
             Case{"a database of ours and the journal of a save",
                  [](const QString& path) {
                      data::createDeliveredDatabase(path, QString::fromLatin1(kDeliveredKey));
                      cutOffATransaction(path);
                  },
                  false},
         }) {
        SCOPED_TRACE(c.what);
        Folder f;
        writeFile(f.file("piaoju.ini"), QByteArray("[Database]\nPassword=") + kDeliveredKey + "\n");
        c.leave(f.file("kbwDemo.mdb"));
        EXPECT_EQ(data::isUnmadeDatabase(f.file("kbwDemo.mdb")), c.unmade);
        EXPECT_EQ(data::isNewProgramFolder(f.dir.path()), c.unmade);
        if (c.unmade)
            f.layOut();
        expectDeliveredDatabase(f.file("kbwDemo.mdb"), QString::fromLatin1(kDeliveredKey));
        EXPECT_FALSE(QFile::exists(f.file("kbwDemo.mdb-journal")));
        EXPECT_FALSE(data::isNewProgramFolder(f.dir.path()));
    }
}

// The database is made under another name and named only once whole: nothing of it is left when
// it cannot be made, and a file that has its name is never replaced.
TEST(ProgramLayout, ANewDatabaseNeverReplacesAFileAndLeavesNothingBehind) {
    Folder f;
    writeFile(f.file("kbwDemo.mdb"), "somebody's file");
    try {
        data::createDeliveredDatabase(f.file("kbwDemo.mdb"), QString::fromLatin1(kDeliveredKey));
        ADD_FAILURE() << "a file was replaced";
    } catch (const data::OpenError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("数据库文件 %1 已经存在，不会被替换。").arg(f.file("kbwDemo.mdb")));
    }
    EXPECT_EQ(readFile(f.file("kbwDemo.mdb")), "somebody's file");
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kbwDemo.mdb")});
}
