/*
 * Takes a non-blocking flock on the program folder's lock file: shared for each running program,
 * exclusive for whatever needs the folder alone. The descriptor stays open for the object's life,
 * because closing it releases the lock. makeExclusive upgrades the hold in place and drops back to
 * a shared hold when that fails. othersText names the processes that have the lock file open, and
 * one process-wide pointer records the running program's own hold.
 */
#include "platform/instance_lock.h"

#include "platform/open_files.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// Only stored here and never deleted; the object's lifetime belongs to whoever passes it to
// setProgramInstanceLock.
InstanceLock* g_programLock = nullptr;

} // namespace

QString instanceLockPath(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral(".piaoju.lock"));
}

InstanceLock::InstanceLock(const QString& programFolder, Kind kind) {
    // The lock file holds nothing; readable by the group of a shared folder, like the database.
    fd_ = ::open(QFile::encodeName(instanceLockPath(programFolder)).constData(),
                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    // A read-only descriptor is enough for flock, so a user who cannot write the lock file still
    // takes part in the locking.
    if (fd_ < 0)
        fd_ = ::open(QFile::encodeName(instanceLockPath(programFolder)).constData(),
                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ >= 0)
        held_ = ::flock(fd_, (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool InstanceLock::makeExclusive() {
    if (fd_ < 0)
        return false;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
        return true;
    // A failed conversion may have let go of the shared hold.
    makeShared();
    return false;
}

void InstanceLock::makeShared() {
    if (fd_ >= 0)
        held_ = ::flock(fd_, LOCK_SH | LOCK_NB) == 0;
}

QString InstanceLock::othersText(const QString& programFolder) {
    const QString others = describe(processesWithOpen(instanceLockPath(programFolder)));
    return others.isEmpty() ? QStringLiteral("另一个程序") : others;
}

InstanceLock* programInstanceLock() {
    return g_programLock;
}

void setProgramInstanceLock(InstanceLock* lock) {
    g_programLock = lock;
}

} // namespace platform
