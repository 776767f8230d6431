/*
 * Covers how the program folder is chosen and prepared. chooseProgramFolder ranks the command-line
 * option, then the environment, then a usable executable folder, then a folder under the user data
 * path. isPackageFolder rules out installed locations. makeProgramFolderUsable creates and probes
 * the choice and reports failures by path and by the source of the choice.
 * shareNewFilesWithFolderGroup adjusts the umask for set-group-ID folders, and setProgramFolder
 * redirects every path derived from the folder.
 */
#include "platform/global.h"
#include "platform/program_folder.h"

#include "maintenance/small_disk.h"
#include "support/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FolderSource;

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    // The set-ID and sticky bits are kept along with the permissions, so a set-group-ID folder can
    // be told apart from a plain one.
    return st.st_mode & 07777;
}

// Everything below a folder, for "nothing was made".
QStringList entriesOf(const QString& folder) {
    // Hidden entries count too, so a leftover dot-file would show.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST(ProgramFolder, OptionThenEnvironmentThenWritableExecutableFolderThenUserData) {
    QTemporaryDir root;
    const QString exe = root.filePath(QStringLiteral("exe"));
    QDir().mkpath(exe);
    const QString home = root.filePath(QStringLiteral("data"));
    struct Case {
        const char* what;
        QString option, environment, executable;
        QString path;
        FolderSource source;
    };
    // The environment path carries a trailing slash that must be dropped. The executable folder is
    // passed over when it is missing or is a package folder, and the choice then falls to a
    // subfolder of the user data path.
    const Case cases[] = {
        {"--folder wins", root.filePath("a"), root.filePath("b"), exe, root.filePath("a"),
         FolderSource::CommandLine},
        {"then PIAOJU_HOME",
         {},
         root.filePath("b/"),
         exe,
         root.filePath("b"),
         FolderSource::Environment},
        {"then a writable executable folder", {}, {}, exe, exe, FolderSource::Executable},
        {"a missing executable folder",
         {},
         {},
         root.filePath("gone"),
         home + "/piaoju",
         FolderSource::UserData},
        {"installed in /usr/bin",
         {},
         {},
         QStringLiteral("/usr/bin"),
         home + "/piaoju",
         FolderSource::UserData},
        {"the store's folder",
         {},
         {},
         QStringLiteral("/opt/apps/org.piaoju.piaoju/files/bin"),
         home + "/piaoju",
         FolderSource::UserData},
    };
    for (const Case& c : cases) {
        const platform::FolderChoice choice =
            platform::chooseProgramFolder(c.option, c.environment, c.executable, home);
        EXPECT_EQ(choice.path, c.path) << c.what;
        EXPECT_EQ(choice.source, c.source) << c.what;
    }
    // Relative names are taken from the working folder.
    EXPECT_EQ(platform::chooseProgramFolder(QStringLiteral("shop"), {}, exe, home).path,
              QDir::current().filePath(QStringLiteral("shop")));
}

TEST(ProgramFolder, PackageFoldersAreNeverProgramFolders) {
    // Paths are compared after ".." is resolved, so /usr/bin/../lib still counts.
    for (const char* path : {"/usr", "/usr/bin", "/usr/local/bin", "/usr/bin/../lib",
                             "/opt/apps/org.piaoju.piaoju/files/bin"})
        EXPECT_TRUE(platform::isPackageFolder(QString::fromUtf8(path))) << path;
    // Paths are matched by whole components, so /usrdata is not under /usr, and /opt/apps itself
    // is no package folder although the store's bin folder below it is.
    for (const char* path : {"/opt/piaoju", "/home/shop/piaoju/program", "/usrdata", "/opt/apps"})
        EXPECT_FALSE(platform::isPackageFolder(QString::fromUtf8(path))) << path;
}

TEST(ProgramFolder, TheUserDataFolderIsCreatedPrivateWithTheFoldersAboveIt) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral(".local/share/piaoju"));
    // Success is an empty optional. Every missing folder above the target, here .local as well, is
    // created with mode 0700.
    EXPECT_EQ(platform::makeProgramFolderUsable({folder, FolderSource::UserData}), std::nullopt);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(home.filePath(QStringLiteral(".local"))), 0700u);
    EXPECT_TRUE(entriesOf(folder).isEmpty()) << "the probe file is gone";
    // An existing folder is used as it is.
    EXPECT_EQ(platform::makeProgramFolderUsable({folder, FolderSource::UserData}), std::nullopt);
}

TEST(ProgramFolder, AFolderThatCannotServeIsSaidWithItsPathAndNothingIsLeftBehind) {
    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("a-file"));
    writeFile(file, "x");
    const QStringList before = entriesOf(root.path());

    const auto notAFolder = platform::makeProgramFolderUsable({file, FolderSource::Environment});
    ASSERT_TRUE(notAFolder);
    // The message quotes the path, names the environment variable the choice came from and says
    // the path is no folder.
    EXPECT_TRUE(notAFolder->contains(QStringLiteral("“%1”").arg(file)));
    EXPECT_TRUE(notAFolder->contains(QStringLiteral("PIAOJU_HOME")));
    EXPECT_TRUE(notAFolder->contains(QStringLiteral("不是文件夹")));

    const QString below = file + QStringLiteral("/piaoju");
    // A path below a regular file cannot be created. The message names the --folder option as the
    // source, and the folder holding the file must stay exactly as before.
    const auto cannotCreate = platform::makeProgramFolderUsable({below, FolderSource::CommandLine});
    ASSERT_TRUE(cannotCreate);
    EXPECT_TRUE(cannotCreate->contains(QStringLiteral("无法建立数据文件夹“%1”").arg(below)));
    EXPECT_TRUE(cannotCreate->contains(QStringLiteral("--folder")));
    EXPECT_EQ(entriesOf(root.path()), before);
}

TEST(ProgramFolder, AFolderThatCannotBeWrittenIsRefusedAndWhatWasMadeForItIsRemoved) {
    // Root writes through permission bits: only a read-only file system stops root.
    SmallDisk readOnly("1m", true);
    QTemporaryDir plain;
    QString locked = readOnly.path();
    // If no read-only mount could be made, root cannot be stopped and the case is skipped. Anyone
    // else gets a folder of mode 0500 instead.
    if (!readOnly.mounted()) {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root writes anywhere but on a read-only file system, and this "
                            "machine lets the test mount none";
        locked = plain.filePath(QStringLiteral("locked"));
        QDir().mkdir(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const auto problem = platform::makeProgramFolderUsable({locked, FolderSource::CommandLine});
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains(QStringLiteral("数据文件夹“%1”").arg(locked)));
    EXPECT_TRUE(problem->contains(QStringLiteral("无法写入")));
    // The refusal must leave no probe file behind in the locked folder.
    EXPECT_TRUE(entriesOf(locked).isEmpty());
    // Owner write permission is restored before the temporary folder is removed.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ProgramFolder, ASetGroupIdFolderGetsFilesItsGroupCanWriteAndTheKeyStaysFromOthers) {
    QTemporaryDir shared;
    // 02770 sets the set-group-ID bit and gives full rights to owner and group and none to others.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 02770), 0);
    QTemporaryDir plain;
    // umask returns the previous mask, so each call here both reads the mask in force and sets 022
    // again. The caller's mask is kept in before and restored at the end.
    const mode_t before = ::umask(022);
    platform::shareNewFilesWithFolderGroup(plain.path());
    EXPECT_EQ(::umask(022), 022u) << "a plain folder changes nothing";
    platform::shareNewFilesWithFolderGroup(shared.path());
    const mode_t inShared = ::umask(022);
    // In a set-group-ID folder the mask becomes 007, which leaves group write open and closes
    // everything to others.
    EXPECT_EQ(inShared, 007u);

    // The settings file with the database key: the group reads it, others do not.
    ::umask(inShared);
    for (const QString& folder : {shared.path(), plain.path()}) {
        const QString ini = QDir(folder).filePath(QStringLiteral("piaoju.ini"));
        writeFile(ini, "[Database]\nPassword=secret\n");
        // TGlobal takes a base path and saves to that base plus ".ini", so this rewrites the file
        // just created.
        TGlobal(QDir(folder).filePath(QStringLiteral("piaoju"))).save();
        // Because it holds a database password, the file ends at 0660 in the shared folder and at
        // 0600 in the plain one.
        EXPECT_EQ(modeOf(ini), folder == shared.path() ? 0660u : 0600u) << folder.toStdString();
    }
    ::umask(before);
}

TEST(ProgramFolder, TheSettingsFileIsNamedAfterTheExecutableInTheChosenFolder) {
    QTemporaryDir folder;
    platform::setProgramFolder(folder.path());
    EXPECT_EQ(platform::programFolder(), folder.path());
    // programFile joins a name onto the folder that was set.
    EXPECT_EQ(platform::programFile(QStringLiteral("kbwDemo.mdb")),
              folder.filePath(QStringLiteral("kbwDemo.mdb")));
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(platform::executablePath(), folder.filePath(exeName));
    // The settings file is the executable's own file name plus ".ini" inside the chosen folder.
    EXPECT_EQ(TGlobal().path(), folder.filePath(exeName + QStringLiteral(".ini")));
    // An empty folder resets to the application's own directory.
    platform::setProgramFolder({});
    EXPECT_EQ(platform::programFolder(), QCoreApplication::applicationDirPath());
}
