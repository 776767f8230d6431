// Backup and restore when a step that puts a file in place fails, or the process is killed
// there: the outcome is said as it is, the files are one whole version or the other, and what
// an interrupted copy leaves behind is cleared by the next one.

#include "backup_fixture.h"

#include "maintenance/file_steps.h"

#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using maintenance::BackupError;
using maintenance::FileStep;
using maintenance::Outcome;

const char* stepName(FileStep step) {
    switch (step) {
    case FileStep::Link: return "link";
    case FileStep::Rename: return "rename";
    case FileStep::SyncFile: return "file flush";
    case FileStep::SyncFolder: return "folder flush";
    }
    return "?";
}

// Fails `step` once, where it puts a file named `name` in place (or any file for the flushes),
// the `nth` time it comes.
struct FailOnce {
    FailOnce(FileStep step, QString name, int nth = 1) {
        maintenance::setFileStepFault([step, name, nth, seen = 0](FileStep s, const QString& path) mutable {
            if (s != step || (!name.isEmpty() && !path.endsWith(name)))
                return false;
            return ++seen == nth;
        });
    }
    ~FailOnce() { maintenance::setFileStepFault({}); }
};

// A backup A1 in the default folder, then A2 saved: the next backup would hold both.
struct TwoStates : BackupFixture {
    TwoStates() {
        saveInvoice(QStringLiteral("A1"));
        backup();
        saveInvoice(QStringLiteral("A2"));
    }
    maintenance::Backed backup() {
        return maintenance::backupDatabase(db.house, key, maintenance::defaultBackupFolder(folder()), folder());
    }
    QString backupFolder() const { return folder() + QStringLiteral("/backup"); }
};

TEST(FileFaults, BackupSaysWhatHappenedWhateverStepFails) {
    const QStringList old{QStringLiteral("A1")};
    const QStringList both{QStringLiteral("A1"), QStringLiteral("A2")};
    const struct {
        FileStep step;
        const char* name;
        bool done;
        QStringList backup; // what the backup file holds afterwards
        bool durable;
    } cases[] = {
        // No hard links (a memory stick): the previous backup is renamed instead.
        {FileStep::Link, "", true, both, true},
        {FileStep::Rename, "/kbwDemo.mdb", false, old, true},
        {FileStep::SyncFile, "", false, old, true},
        // The new backup is in place: that is said, with a warning.
        {FileStep::SyncFolder, "", true, both, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(stepName(c.step));
        TwoStates f;
        maintenance::Backed backed;
        {
            FailOnce fault(c.step, QLatin1String(c.name));
            try {
                backed = f.backup();
                EXPECT_TRUE(c.done);
            } catch (const BackupError& e) {
                EXPECT_FALSE(c.done) << e.text().toStdString();
                EXPECT_EQ(e.message(), QString::fromUtf8(maintenance::kBackupFailed));
            }
        }
        EXPECT_EQ(f.numbersIn(f.defaultBackup()), c.backup);
        if (c.done) {
            EXPECT_EQ(backed.durable, c.durable);
            EXPECT_EQ(f.numbersIn(backed.previous), old);
            EXPECT_EQ(maintenance::backedText(backed).contains(QStringLiteral("注意")), !c.durable);
        }
        EXPECT_EQ(BackupFixture::strays(f.backupFolder()), QStringList{});
    }
}

TEST(FileFaults, RestoreSaysWhatHappenedWhateverStepFails) {
    const QStringList current{QStringLiteral("A1"), QStringLiteral("A2")};
    const QStringList backedUp{QStringLiteral("A1")};
    const struct {
        FileStep step;
        const char* name;
        int nth;
        bool done;
        bool durable;
    } cases[] = {
        {FileStep::Link, "", 1, true, true}, // the safety copy is copied instead
        {FileStep::Rename, "/kbwDemo.mdb", 1, false, true},
        {FileStep::SyncFile, "", 1, false, true},
        // The safety copy's name must be on disk before the database is replaced.
        {FileStep::SyncFolder, "", 1, false, true},
        {FileStep::SyncFolder, "", 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(stepName(c.step) + std::to_string(c.nth));
        TwoStates f;
        const QByteArray before = readFile(f.db.path());
        maintenance::Restored restored;
        {
            FailOnce fault(c.step, QLatin1String(c.name), c.nth);
            try {
                restored = maintenance::restoreDatabase(f.db.house, f.db.path(), f.defaultBackup(), f.key);
                EXPECT_TRUE(c.done);
            } catch (const BackupError& e) {
                EXPECT_FALSE(c.done) << e.text().toStdString();
                EXPECT_EQ(e.message(), QString::fromUtf8(maintenance::kRestoreFailed));
            }
        }
        EXPECT_TRUE(f.db.house.connected());
        if (c.done) {
            EXPECT_EQ(f.numbersIn(f.db.path()), backedUp);
            EXPECT_EQ(readFile(restored.safetyCopy), before);
            EXPECT_EQ(restored.durable, c.durable);
            const QString text = maintenance::restoredText(restored);
            EXPECT_TRUE(text.contains(QFileInfo(restored.safetyCopy).fileName()));
            EXPECT_EQ(text.contains(QStringLiteral("注意")), !c.durable);
            EXPECT_FALSE(text.contains(QStringLiteral("没有改变")));
        } else {
            EXPECT_EQ(readFile(f.db.path()), before);
            EXPECT_EQ(QDir(f.folder()).entryList({QStringLiteral("kbwDemo-*")}), QStringList{});
        }
        EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
    }
}

// Runs `work` in a child process that is killed with SIGKILL as it reaches `step`.
template <class Work>
void killedAt(FileStep step, Work work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        maintenance::setFileStepFault([step](FileStep s, const QString&) {
            if (s == step)
                ::raise(SIGKILL);
            return false;
        });
        try {
            work();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed at the step";
}

// The temporary files of ours in `folder`.
int temporaries(const QString& folder) {
    return static_cast<int>(
        QDir(folder).entryList({QStringLiteral(".kbwDemo-*")}, QDir::Files | QDir::Hidden).size());
}

TEST(FileFaults, KilledAtAnyStepLeavesAWholeFileAndTheNextRunClearsWhatWasLeft) {
    const QStringList old{QStringLiteral("A1")};
    const QStringList both{QStringLiteral("A1"), QStringLiteral("A2")};
    for (const FileStep step :
         {FileStep::Link, FileStep::Rename, FileStep::SyncFile, FileStep::SyncFolder}) {
        SCOPED_TRACE(stepName(step));
        {
            TwoStates f;
            killedAt(step, [&] {
                Tdbhouse house;
                house.openConnection(f.db.path(), f.key);
                maintenance::backupDatabase(house, f.key, maintenance::defaultBackupFolder(f.folder()), f.folder());
            });
            const QStringList after = f.numbersIn(f.defaultBackup());
            EXPECT_TRUE(after == old || after == both) << after.join(',').toStdString();
            const int left = temporaries(f.backupFolder());
            const maintenance::Backed next = f.backup();
            EXPECT_EQ(next.freed.files, left);
            EXPECT_EQ(maintenance::freedText(next.freed).isEmpty(), left == 0);
            EXPECT_EQ(f.numbersIn(f.defaultBackup()), both);
            EXPECT_EQ(BackupFixture::strays(f.backupFolder()), QStringList{});
        }
        {
            TwoStates f;
            killedAt(step, [&] {
                Tdbhouse house;
                house.openConnection(f.db.path(), f.key);
                maintenance::restoreDatabase(house, f.db.path(), f.defaultBackup(), f.key);
            });
            const QStringList after = f.numbersIn(f.db.path());
            EXPECT_TRUE(after == old || after == both) << after.join(',').toStdString();
            const int left = temporaries(f.folder());
            f.db.house.openConnection(f.db.path(), f.key);
            const maintenance::Restored next =
                maintenance::restoreDatabase(f.db.house, f.db.path(), f.defaultBackup(), f.key);
            EXPECT_EQ(next.freed.files, left);
            EXPECT_EQ(f.numbersIn(f.db.path()), old);
            EXPECT_EQ(BackupFixture::strays(f.folder()), QStringList{});
        }
    }
}

// A temporary file of ours is one of our name form, of this user, whose lock no running copy
// holds; however new it is, it goes at once. A name that merely looks like ours stays.
TEST(FileFaults, TheCleanUpTakesOnlyStaleTemporaryFilesOfOurs) {
    QTemporaryDir dir;
    const auto make = [&](const QString& name, int size) {
        writeFile(dir.filePath(name), QByteArray(size, 'x'));
        return dir.filePath(name);
    };
    make(QStringLiteral(".kbwDemo-Ab12Cd.piaoju-tmp"), 1000);
    make(QStringLiteral(".kbwDemo-Ab12Cd.piaoju-tmp-journal"), 24);
    make(QStringLiteral(".kbwDemo-Zz99Yy.piaoju-tmp-journal"), 100); // its database is gone
    make(QStringLiteral(".kbwDemo-Fresh1.piaoju-tmp"), 10);
    const QString locked = make(QStringLiteral(".kbwDemo-LOCKED.piaoju-tmp"), 50);
    const QStringList others{make(QStringLiteral("kbwDemo.mdb"), 10),
                             make(QStringLiteral(".kbwDemo-backup.tmp"), 10),
                             make(QStringLiteral(".kbwDemo-Ab12Cd.tmp"), 10), // an older name form
                             make(QStringLiteral(".kbwDemo-short.piaoju-tmp"), 10),
                             make(QStringLiteral(".kbwDemo-Ab12Cd.piaoju-tmp.bak"), 10),
                             make(QStringLiteral("notes-Ab12Cd.piaoju-tmp"), 10)};
    // However old a file that merely looks like ours is, it stays.
    for (const QString& other : others) {
        struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimes(QFile::encodeName(other).constData(), old);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".kbwDemo-Folder.piaoju-tmp")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("kbwDemo.mdb")),
                            dir.filePath(QStringLiteral(".kbwDemo-Linked.piaoju-tmp"))));
    QStringList kept{".kbwDemo-Ab12Cd.piaoju-tmp.bak", ".kbwDemo-Ab12Cd.tmp", ".kbwDemo-Folder.piaoju-tmp",
                     ".kbwDemo-LOCKED.piaoju-tmp", ".kbwDemo-Linked.piaoju-tmp", ".kbwDemo-backup.tmp",
                     ".kbwDemo-short.piaoju-tmp", "kbwDemo.mdb", "notes-Ab12Cd.piaoju-tmp"};
    if (::geteuid() == 0) {
        const QString foreign = make(QStringLiteral(".kbwDemo-Others.piaoju-tmp"), 10);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        kept << QStringLiteral(".kbwDemo-Others.piaoju-tmp");
    }
    // A copy being made right now.
    const maintenance::VerifiedCopy live = maintenance::VerifiedCopy::reserve(dir.path());
    kept << QFileInfo(live.path()).fileName();

    const int fd = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // an interrupted copy's file another process holds
    const maintenance::Freed freed = maintenance::removeStaleTemporaries(dir.path());
    ::close(fd);
    EXPECT_EQ(freed.files, 3);
    EXPECT_EQ(freed.bytes, 1134);
    EXPECT_EQ(maintenance::freedText(freed), QStringLiteral("已清除以前中断时留下的 3 个临时文件（共 0.0 MB）。"));
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
}

} // namespace
