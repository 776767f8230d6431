#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/program_layout.h"
#include "platform/global.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
