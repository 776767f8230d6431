#include "platform/atomic_file.h"
#include "platform/global.h"
#include "platform/ini_file.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A file system of a few KiB mounted for one test, so that it can be filled to the last byte.
// Needs root; the test skips otherwise.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override { mountTmpfs(0); }
    void mountTmpfs(unsigned long flags) {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        ASSERT_TRUE(dir_.isValid());
        if (mount("tmpfs", path().toLocal8Bit().constData(), "tmpfs", flags, "size=16k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_)
            umount(path().toLocal8Bit().constData());
    }

    QString path() const { return dir_.path(); }
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Writes a filler file until the disk refuses another byte.
    void fill() {
        const int fd = ::open(file("filler").toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const char block[512] = {};
        while (::write(fd, block, sizeof block) > 0) {
        }
        while (::write(fd, block, 1) > 0) {
        }
        ::close(fd);
    }
    void makeRoom() { QFile::remove(file("filler")); }

    // The folder holds exactly `names`: no temporary file was left behind.
    void expectOnly(const QStringList& names) const {
        EXPECT_EQ(QDir(path()).entryList(QDir::Files | QDir::Hidden), names);
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

} // namespace

// A full disk must never cost the user the file they had: small writes fail only at the flush,
// large ones at once; either way the old file stays and the error names it.
TEST_F(SmallDisk, FullDiskKeepsTheOldFileAndRaisesTheWriteError) {
    const QByteArray old = "old contents\n";
    writeFile(file("data"), old);
    fill();
    for (const qsizetype size : {qsizetype{1}, qsizetype{100}, qsizetype{100000}}) {
        try {
            platform::writeFileAtomically(file("data"), QByteArray(size, 'n'));
            ADD_FAILURE() << size << " bytes: no error";
        } catch (const platform::FileWriteError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("无法写入文件 %1：磁盘已满。").arg(file("data")));
        }
        EXPECT_EQ(readFile(file("data")), old) << size;
        expectOnly({QStringLiteral("data"), QStringLiteral("filler")});
    }
    makeRoom();
    platform::writeFileAtomically(file("data"), "new\n");
    EXPECT_EQ(readFile(file("data")), QByteArray("new\n"));
}

TEST_F(SmallDisk, FullDiskKeepsTheSettingsFileWithItsDatabaseKey) {
    const QByteArray old = "[Database]\nPassword=secret\n[Judge]\nstr_skdw=old\n";
    writeFile(file("piaoju.ini"), old);
    TGlobal global(file("piaoju"));
    ASSERT_EQ(global.str_skdw, QStringLiteral("old"));
    fill();
    for (const qsizetype size : {qsizetype{3}, qsizetype{100000}}) {
        global.str_skdw = QString(size, u'n');
        EXPECT_THROW(global.save(), platform::IniWriteError) << size;
        EXPECT_EQ(readFile(global.path()), old) << size;
        EXPECT_EQ(global.databasePassword(), QStringLiteral("secret"));
    }
    expectOnly({QStringLiteral("filler"), QStringLiteral("piaoju.ini")});
}

TEST(AtomicFile, OwnerOnlyNarrowsNewAndReplacedFilesAndKeepLeavesThemAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    const QByteArray local = path.toLocal8Bit();
    const auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(stat(local.constData(), &st), 0);
        return st.st_mode & 0777;
    };
    platform::writeFileAtomically(path, "a", platform::FileAccess::OwnerOnly);
    EXPECT_EQ(mode(), 0600u);
    chmod(local.constData(), 0664);
    platform::writeFileAtomically(path, "b");
    EXPECT_EQ(mode(), 0664u);
    platform::writeFileAtomically(path, "c", platform::FileAccess::OwnerOnly);
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(readFile(path), QByteArray("c"));
}

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

QString writeErrorOf(const QString& path) {
    try {
        platform::writeFileAtomically(path, "x");
    } catch (const platform::FileWriteError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TEST(AtomicFile, PrivateNarrowsToTheOwnerOrToTheGroupOfASharedFolder) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(plain) && QDir().mkpath(shared));
    chmod(plain.toLocal8Bit().constData(), 0755);
    chmod(shared.toLocal8Bit().constData(), 02775);
    const struct {
        QString path;
        mode_t before; // 0: a new file
        mode_t after;
    } cases[] = {
        {plain + QStringLiteral("/new.xls"), 0, 0600},
        {plain + QStringLiteral("/old.xls"), 0644, 0600},
        {shared + QStringLiteral("/new.xls"), 0, 0660},
        {shared + QStringLiteral("/old.xls"), 0666, 0660},
    };
    for (const auto& c : cases) {
        if (c.before != 0) {
            writeFile(c.path, "old");
            chmod(c.path.toLocal8Bit().constData(), c.before);
        }
        platform::writeFileAtomically(c.path, "sheet", platform::FileAccess::Private);
        EXPECT_EQ(modeOf(c.path), c.after) << c.path.toStdString();
        EXPECT_EQ(readFile(c.path), QByteArray("sheet"));
    }
}

// A link at the destination is replaced by the new file: whatever it pointed to (another
// program's file, a file of another user) is never written through it.
TEST(AtomicFile, ALinkIsReplacedAndItsTargetLeftAlone) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.db"));
    writeFile(target, "precious");
    const struct {
        const char* link;
        QString pointsTo;
    } cases[] = {{"to-file.xls", target},
                 {"dangling.xls", dir.filePath(QStringLiteral("nothing-here"))}};
    for (const auto& c : cases) {
        const QString link = dir.filePath(QLatin1String(c.link));
        ASSERT_TRUE(QFile::link(c.pointsTo, link));
        platform::writeFileAtomically(link, "sheet", platform::FileAccess::Private);
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << c.link;
        EXPECT_EQ(readFile(link), QByteArray("sheet")) << c.link;
        EXPECT_EQ(modeOf(link), 0600u) << c.link;
    }
    EXPECT_EQ(readFile(target), QByteArray("precious"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothing-here"))));
}

TEST(AtomicFile, TheErrorSaysWhyInChinese) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/a.xls"));
    EXPECT_EQ(writeErrorOf(missing),
              QStringLiteral("无法写入文件 %1：文件夹不存在。").arg(missing));
    const QString folder = dir.filePath(QStringLiteral("a.xls"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(writeErrorOf(folder),
              QStringLiteral("无法写入文件 %1：这是一个文件夹。").arg(folder));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(SmallDisk, AReadOnlyDiskIsNamedAsSuch) {
    TearDown();
    mountTmpfs(MS_RDONLY);
    EXPECT_EQ(writeErrorOf(file("a.xls")),
              QStringLiteral("无法写入文件 %1：磁盘是只读的。").arg(file("a.xls")));
}

// A writer killed before it could clean up leaves its temporary file; the next write into the
// folder removes such files once nobody has written to them for a while, and nothing else.
TEST(AtomicFile, StaleTemporariesOfOursAreRemovedAtTheNextWrite) {
    QTemporaryDir dir;
    const auto make = [&](const char* name, qint64 ageSeconds) {
        const QString path = dir.filePath(QLatin1String(name));
        writeFile(path, QByteArray(1000, 't'));
        const timeval times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
        utimes(path.toLocal8Bit().constData(), times);
        return path;
    };
    const qint64 old = platform::kStaleTemporarySeconds + 60;
    const struct {
        const char* name;
        qint64 age;
        bool removed;
    } cases[] = {
        {".sheet.xls.Ab3dE9.piaoju-tmp", old, true}, {".piaoju.ini.zzzzzz.piaoju-tmp", old, true},
        {".sheet.xls.Ab3dE8.piaoju-tmp", 5, false},  // still being written
        {"sheet.xls.Ab3dE9.piaoju-tmp", old, false}, // not hidden: not our name
        {".sheet.xls.Ab3d.piaoju-tmp", old, false},  // four letters
        {".sheet.xls.Ab3dE9.tmp", old, false},       // someone else's suffix
        {".kbwDemo-Ab3dE9.tmp", old, false},         {"report.xls", old, false},
        // A database being copied: its own clean-up knows it by its lock, not by its age.
        {".kbwDemo-Ab3dE9.piaoju-tmp", old, false},
    };
    for (const auto& c : cases)
        make(c.name, c.age);
    // A link and a folder with our name are never touched either.
    const QString linked = dir.filePath(QStringLiteral("kept"));
    writeFile(linked, "kept");
    ASSERT_TRUE(QFile::link(linked, dir.filePath(QStringLiteral(".a.b.Zz9Zz9.piaoju-tmp"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".c.d.Yy8Yy8.piaoju-tmp")));

    platform::writeFileAtomically(dir.filePath(QStringLiteral("sheet.xls")), "new");
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QLatin1String(c.name))), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".a.b.Zz9Zz9.piaoju-tmp"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".c.d.Yy8Yy8.piaoju-tmp"))).isDir());
    EXPECT_EQ(readFile(linked), QByteArray("kept"));
}

// What a writer killed halfway leaves is what the next write cleans: its temporary file follows
// the pattern, beside the file, also for a name as long as a file system allows.
TEST(AtomicFile, TheWritersOwnTemporaryFollowsThePatternItCleans) {
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("sheet.xls"), QString(250, u'n')}) {
        QStringList during;
        platform::writeFileAtomically(dir.filePath(name), [&](QIODevice& file) {
            during = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            return platform::writeAll(file, "abc");
        });
        ASSERT_EQ(during.size(), 1) << during.join(' ').toStdString();
        EXPECT_TRUE(platform::isTemporaryName(during[0])) << during[0].toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QFile::remove(dir.filePath(name));
    }
}
