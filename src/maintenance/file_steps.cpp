/*
 * Wraps hard linking, renaming and flushing to disk in functions that first ask a process-wide
 * test hook whether the step should fail. When the hook says yes, the function returns false with
 * errno set as a device error and touches nothing on disk. When no hook is set, each function does
 * only its system call.
 */
#include "maintenance/file_steps.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace maintenance {
namespace {

// The hook lives in a function-local static, so it is constructed on first use rather than
// depending on static initialisation order.
FileStepFault& fault() {
    static FileStepFault instance;
    return instance;
}

bool injected(FileStep step, const QString& path) {
    if (!fault() || !fault()(step, path))
        return false;
    // Callers read errno after a false return to word the reason, so an injected failure must
    // leave one.
    errno = EIO; // as a failing device says it
    return true;
}

} // namespace

void setFileStepFault(FileStepFault f) {
    fault() = std::move(f);
}

bool linkFile(const QString& from, const QString& to) {
    if (injected(FileStep::Link, to))
        return false;
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool renameFile(const QString& from, const QString& to) {
    if (injected(FileStep::Rename, to))
        return false;
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool syncToDisk(const QString& path) {
    // A folder's path reports SyncFolder and a file's SyncFile, so a test can fail one flush and
    // not the other.
    if (injected(QFileInfo(path).isDir() ? FileStep::SyncFolder : FileStep::SyncFile, path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // The descriptor is closed even when fsync failed, and a failing close also makes the flush
    // count as failed.
    return ::close(fd) == 0 && ok;
}

} // namespace maintenance
