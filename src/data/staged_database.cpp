#include "data/staged_database.h"

#include "data/errors.h"
#include "platform/atomic_file.h"
#include "platform/message_text.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace data {
namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool flushFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    return ::close(fd) == 0 && ok;
}

// Gives `from` the name `to` unless `to` exists. renameat2 does it in one step where the file
// system knows how; a second name and the removal of the first do it on the others; a file system
// without either (a FAT stick) gets a rename after a look, which only a race defeats.
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP))
        return errno;
    if (::access(to.constData(), F_OK) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

OpenError databaseExists(const QString& target) {
    return OpenError(QStringLiteral("数据库文件 %1 已经存在，不会被替换。").arg(native(target)));
}

QString stagedDatabaseTemplate() {
    return QStringLiteral(".kbwDemo-XXXXXX.piaoju-tmp");
}

bool isStagedDatabaseName(const QString& name, bool* journal) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\.kbwDemo-[A-Za-z0-9]{6}\.piaoju-tmp(-journal)?$)"));
    const QRegularExpressionMatch match = form.match(name);
    if (journal)
        *journal = match.hasCaptured(1);
    return match.hasMatch();
}

StagedDatabase StagedDatabase::reserve(const QString& folder) {
    // A clean-up removes every file of this name form that is not locked, however new: the
    // lock is taken on the file as made, and a name the clean-up took before the lock was
    // taken is given up for another.
    for (int attempt = 0;; ++attempt) {
        QTemporaryFile file(QDir(folder).filePath(stagedDatabaseTemplate()));
        file.setAutoRemove(false);
        if (!file.open())
            throw OpenError(QStringLiteral("无法在文件夹 %1 中写入文件（%2）")
                                .arg(native(folder), file.errorString()));
        const QString path = file.fileName();
        // Its own descriptor: the file object closes its own, the lock lives with this one.
        const int lock = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
        if (lock < 0) {
            file.remove();
            throw OpenError(QStringLiteral("无法打开文件 %1：%2")
                                .arg(native(path), platform::systemErrorText(errno)));
        }
        // Where the file system has no such locks the clean-up cannot take one either, and
        // passes the file by.
        const bool taken = ::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat made {};
        struct stat named {};
        const bool ours = !taken && ::fstat(lock, &made) == 0 &&
                          ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
                          made.st_ino == named.st_ino && made.st_dev == named.st_dev;
        if (!ours) {
            // The clean-up that holds it removes it.
            ::close(lock);
            if (attempt < 10)
                continue;
            throw OpenError(QStringLiteral("无法锁定文件 %1").arg(native(path)));
        }
        if (!platform::makePrivate(file.handle(), folder)) {
            file.remove();
            ::close(lock);
            throw OpenError(QStringLiteral("无法设置文件 %1 的权限").arg(native(path)));
        }
        return StagedDatabase(path, lock);
    }
}

StagedDatabase::StagedDatabase(StagedDatabase&& other) noexcept
    : path_(std::exchange(other.path_, {})), lock_(std::exchange(other.lock_, -1)) {}

StagedDatabase::~StagedDatabase() {
    if (!path_.isEmpty()) {
        QFile::remove(path_ + QStringLiteral("-journal"));
        QFile::remove(path_);
    }
    unlock();
}

void StagedDatabase::unlock() {
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
}

void StagedDatabase::release() {
    path_.clear();
    unlock();
}

void StagedDatabase::placeAt(const QString& target) {
    if (!flushFile(path_))
        throw OpenError(
            QStringLiteral("无法把新数据库写入磁盘：%1").arg(platform::systemErrorText(errno)));
    const QByteArray to = QFile::encodeName(target);
    if (const int error = renameWithoutReplacing(QFile::encodeName(path_), to)) {
        if (error == EEXIST)
            throw databaseExists(target);
        throw OpenError(QStringLiteral("无法建立数据库文件 %1：%2")
                            .arg(native(target), platform::systemErrorText(error)));
    }
    release();
    // Until the folder is flushed a power cut may take the new name away again; a database the
    // program would then report as made is not made.
    const QString folder = QFileInfo(target).absolutePath();
    if (!platform::flushFolder(folder)) {
        const int error = errno;
        ::unlink(to.constData());
        throw OpenError(QStringLiteral("无法把文件夹 %1 写入磁盘：%2")
                            .arg(native(folder), platform::systemErrorText(error)));
    }
}

} // namespace data
