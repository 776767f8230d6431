#include "platform/bounded_read.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

BoundedRead refused(BoundedRead::Status status, int error = 0) {
    BoundedRead result;
    result.status = status;
    result.error = error;
    return result;
}

BoundedRead readOpen(int fd, qint64 limit) {
    // The name might have been given to another file since it was looked at.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refused(BoundedRead::Unreadable, errno);
    if (!S_ISREG(info.st_mode))
        return refused(BoundedRead::NotRegular);
    if (info.st_size > limit)
        return refused(BoundedRead::TooLarge);
    // Read to the end rather than to the size the file claims: a file that grows meanwhile, or
    // one of the kernel's that claims no size, is still bounded by `limit`.
    BoundedRead result;
    result.bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        if (done == result.bytes.size()) {
            if (done > limit)
                return refused(BoundedRead::TooLarge);
            result.bytes.resize(qsizetype(std::min<qint64>(limit + 1, 2 * qint64(done) + 4096)));
        }
        const ssize_t n =
            ::read(fd, result.bytes.data() + done, size_t(result.bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refused(BoundedRead::Unreadable, errno);
        if (n == 0)
            break;
        done += n;
    }
    result.bytes.truncate(done);
    result.status = BoundedRead::Read;
    return result;
}

} // namespace

BoundedRead readBoundedFile(const QString& path, qint64 limit) {
    const QByteArray local = QFile::encodeName(path);
    struct stat info {};
    if (::stat(local.constData(), &info) != 0)
        return refused(BoundedRead::Unreadable, errno);
    if (!S_ISREG(info.st_mode))
        return refused(BoundedRead::NotRegular);
    if (info.st_size > limit)
        return refused(BoundedRead::TooLarge);
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refused(BoundedRead::Unreadable, errno);
    BoundedRead result = readOpen(fd, limit);
    ::close(fd);
    return result;
}

} // namespace platform
