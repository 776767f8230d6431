/*
 * Finds other processes that hold a file open by comparing the device and inode of each descriptor
 * under /proc/<pid>/fd with those of the file, and formats the result for messages.
 */
#include "platform/open_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::vector<OpenedBy> processesWithOpen(const QString& path) {
    std::vector<OpenedBy> found;
    struct stat wanted {};
    // A file that cannot be stat'ed yields an empty list, which describe turns into an empty
    // string.
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return found;
    const long long self = ::getpid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const long long pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QDir fds(proc.filePath(entry + QStringLiteral("/fd")));
        // A descriptor folder the system does not let us read lists nothing, so that process is
        // skipped without error.
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat info {};
            // stat() follows the descriptor's link to the open file itself.
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &info) == 0 &&
                info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino) {
                QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
                QString name = comm.open(QIODevice::ReadOnly)
                                   ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                   : QString();
                found.push_back({pid, name.isEmpty() ? QStringLiteral("?") : name});
                // One match is enough: a process that has the file open several times is listed
                // once.
                break;
            }
        }
    }
    return found;
}

QString describe(const std::vector<OpenedBy>& processes) {
    QStringList parts;
    for (const OpenedBy& p : processes)
        parts << QStringLiteral("%1（进程号 %2）").arg(p.name).arg(p.pid);
    return parts.join(QStringLiteral("、"));
}

} // namespace platform
