#include "maintenance/restore.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/staged_database.h"
#include "platform/instance_lock.h"
#include "platform/message_text.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace maintenance {

using data::OpenError;
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The largest file taken as a backup: far more than any shop's years of invoices.
constexpr qint64 kSnapshotLimit = qint64(8) * 1024 * 1024 * 1024;

// The chosen file, copied once into a private locked temporary file (named as the clean-up of
// interrupted copies knows them) and removed with the object: the inspection and the rows
// copied both read this same snapshot, so a file changed or replaced meanwhile cannot slip
// past the inspection. The file is looked at before it is opened, and opened without waiting:
// a FIFO or a device chosen as the backup can neither hang the program nor feed it endlessly.
class BackupSnapshot {
public:
    BackupSnapshot(const QString& file, const QString& folder) : staged_(reserve(folder)) {
        const QByteArray source = QFile::encodeName(file);
        struct stat info {};
        if (::stat(source.constData(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                throw BackupError(text(kNoBackupFile));
            throw BackupError(text(kNotABackup), platform::systemErrorText(errno));
        }
        checkKind(info);
        const int in = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (in < 0)
            throw BackupError(text(kNotABackup), platform::systemErrorText(errno));
        const int out = ::open(QFile::encodeName(staged_.path()).constData(),
                               O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        QString failure;
        // The name might have been given to another file since it was looked at.
        if (out < 0 || ::fstat(in, &info) != 0) {
            failure = platform::systemErrorText(errno);
        } else {
            try {
                checkKind(info);
                failure = copyBytes(in, out, info.st_size);
            } catch (...) {
                ::close(in);
                ::close(out);
                throw;
            }
        }
        ::close(in);
        if (out >= 0)
            ::close(out);
        if (!failure.isEmpty())
            throw BackupError(text(kRestoreFailed),
                              QStringLiteral("无法把备份文件复制到 %1：%2")
                                  .arg(QDir::toNativeSeparators(folder), failure));
    }

    const QString& path() const { return staged_.path(); }

private:
    static data::StagedDatabase reserve(const QString& folder) {
        try {
            return data::StagedDatabase::reserve(folder);
        } catch (const OpenError& e) {
            throw BackupError(text(kRestoreFailed), e.message());
        }
    }
    static void checkKind(const struct stat& info) {
        if (!S_ISREG(info.st_mode))
            throw BackupError(text(kNotABackup),
                              QStringLiteral("所选的不是普通文件（是文件夹、管道或设备）。"));
        if (info.st_size > kSnapshotLimit)
            throw BackupError(text(kNotABackup),
                              QStringLiteral("文件太大（%1 MB），备份文件最大 %2 MB。")
                                  .arg(info.st_size / (1024 * 1024))
                                  .arg(kSnapshotLimit / (1024 * 1024)));
    }
    // The bytes the file had when it was looked at, no more; empty, or why it failed.
    static QString copyBytes(int in, int out, qint64 size) {
        QByteArray buffer(1024 * 1024, Qt::Uninitialized);
        for (qint64 done = 0; done < size;) {
            const ssize_t n = ::read(in, buffer.data(), size_t(std::min<qint64>(buffer.size(), size - done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return platform::systemErrorText(errno);
            if (n == 0)
                break; // it shrank meanwhile: the inspection judges what is there
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::write(out, buffer.constData() + written, size_t(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    return platform::systemErrorText(errno);
                written += w;
            }
            done += n;
        }
        return {};
    }

    data::StagedDatabase staged_;
};

// What is checked of the chosen file before any of it is read.
void checkChosen(const QString& file, const QString& databasePath) {
    if (!QFileInfo::exists(file))
        throw BackupError(text(kNoBackupFile));
    if (!databasePath.isEmpty() &&
        QFileInfo(file).canonicalFilePath() == QFileInfo(databasePath).canonicalFilePath())
        throw BackupError(text(kBackupIsDatabase));
}

// The current database stays beside the restored one under its own name: a second name for
// the same file where the file system allows, a flushed copy otherwise. The new name is flushed
// with its folder before anything replaces the database: a power cut after the rename must not
// find the restored file in place and the previous one without a name.
void keepSafetyCopy(const QString& databasePath, const QString& safetyPath) {
    const bool linked = linkFile(databasePath, safetyPath);
    if (!linked && (!QFile::copy(databasePath, safetyPath) || !platform::makePrivate(safetyPath) ||
                    !syncToDisk(safetyPath))) {
        QFile::remove(safetyPath);
        throw CopyError(QStringLiteral("无法把当前数据库另存为 %1").arg(safetyPath));
    }
    if (!syncToDisk(QFileInfo(safetyPath).absolutePath())) {
        const int error = errno;
        QFile::remove(safetyPath);
        throw CopyError(QStringLiteral("无法把当前数据库的另存 %1 写入磁盘：%2")
                            .arg(safetyPath, platform::systemErrorText(error)));
    }
}

// The restored database is read and written by whoever could before, and by nobody else.
void takeOverAccess(const QString& databasePath, const QString& restored) {
    struct stat before {};
    mode_t mode = S_IRUSR | S_IWUSR;
    if (::stat(QFile::encodeName(databasePath).constData(), &before) == 0)
        mode |= before.st_mode & (S_IRGRP | S_IWGRP);
    ::chmod(QFile::encodeName(restored).constData(), mode);
}

// The folder to itself for the length of the restore: the running program turns its own
// shared hold into an exclusive one; a tool takes one of its own.
class FolderToItself {
public:
    explicit FolderToItself(const QString& folder) {
        if (platform::InstanceLock* own = platform::programInstanceLock()) {
            if (own->makeExclusive())
                program_ = own;
        } else {
            auto lock =
                std::make_unique<platform::InstanceLock>(folder, platform::InstanceLock::Kind::Exclusive);
            if (lock->held())
                tool_ = std::move(lock);
        }
        if (!program_ && !tool_)
            throw BackupError(text(kFolderInUse),
                              QStringLiteral("正在使用的程序：%1。请先退出它，再恢复数据。")
                                  .arg(platform::InstanceLock::othersText(folder)));
    }
    ~FolderToItself() {
        if (program_)
            program_->makeShared();
    }
    FolderToItself(const FolderToItself&) = delete;
    FolderToItself& operator=(const FolderToItself&) = delete;

private:
    platform::InstanceLock* program_ = nullptr;
    std::unique_ptr<platform::InstanceLock> tool_;
};

} // namespace

BackupSummary inspectBackup(const QString& file, const QString& key, const QString& databasePath,
                            const Inspector& inspector) {
    checkChosen(file, databasePath);
    const BackupSnapshot snapshot(file, databasePath.isEmpty()
                                            ? QDir::tempPath()
                                            : QFileInfo(databasePath).absolutePath());
    return inspectInChild(snapshot.path(), key, inspector);
}

QString safetyCopyPath(const QString& databasePath, const QDateTime& now) {
    const QFileInfo database(databasePath);
    const QString stem =
        database.absoluteDir().filePath(database.completeBaseName() + QStringLiteral("-恢复前-") +
                                        now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.mdb").arg(n);
    return path;
}

QString restoredText(const Restored& restored) {
    QStringList lines{QStringLiteral("数据恢复完毕。恢复前的数据库已另存为：\n%1")
                          .arg(QDir::toNativeSeparators(restored.safetyCopy))};
    if (!restored.durable)
        lines << QStringLiteral("注意：恢复的数据库已经放好，但文件夹没能写入磁盘；"
                                "请不要马上关机，如有疑问请重新启动本程序后查看数据。");
    if (const QString freed = freedText(restored.freed); !freed.isEmpty())
        lines << freed;
    return lines.join(QLatin1Char('\n'));
}

Restored restoreDatabase(Tdbhouse& house, const QString& databasePath, const QString& file,
                         const QString& key, const CopyProgress& progress,
                         const Inspector& inspector) {
    checkChosen(file, databasePath);
    const QString folder = QFileInfo(databasePath).absolutePath();
    const BackupSnapshot snapshot(file, folder);
    inspectInChild(snapshot.path(), key, inspector);
    const FolderToItself alone(folder);

    Restored restored;
    restored.freed = removeStaleTemporaries(folder);
    std::optional<VerifiedCopy> copy = [&] {
        try {
            return makeRestoredCopy(snapshot.path(), folder, key, progress);
        } catch (const CopyError& e) {
            throw BackupError(text(kRestoreFailed), e.cause());
        }
    }();
    if (!copy)
        return restored;

    restored.safetyCopy = safetyCopyPath(databasePath, QDateTime::currentDateTime());
    house.closeConnection();
    try {
        // A journal left by another program would be played back into the restored file.
        if (QFileInfo::exists(databasePath + QStringLiteral("-journal")))
            throw CopyError(QStringLiteral("数据库正被其他程序使用，请先退出其他程序"));
        keepSafetyCopy(databasePath, restored.safetyCopy);
        takeOverAccess(databasePath, copy->path());
        restored.durable = copy->replace(databasePath);
    } catch (const CopyError& e) {
        // Nothing was renamed: the second name of the current database goes again.
        QFile::remove(restored.safetyCopy);
        house.openConnection(databasePath, key);
        throw BackupError(text(kRestoreFailed), e.cause());
    }
    restored.outcome = Outcome::Done;
    try {
        house.openConnection(databasePath, key);
    } catch (const OpenError& e) {
        // The restored file passed every check but does not open as our database: the
        // previous database goes back in its place.
        renameFile(restored.safetyCopy, databasePath);
        house.openConnection(databasePath, key);
        throw BackupError(text(kRestoreFailed), e.message());
    }
    return restored;
}

} // namespace maintenance
