#include "platform/atomic_file.h"
#include "platform/global.h"
#include "platform/ini_file.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file system of a few KiB mounted for one test, so that it can be filled to the last byte.
// Needs root; the test skips otherwise.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        ASSERT_TRUE(dir_.isValid());
        if (mount("tmpfs", path().toLocal8Bit().constData(), "tmpfs", 0, "size=16k") != 0)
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
                      QStringLiteral("Unable to write to ") + file("data"));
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
