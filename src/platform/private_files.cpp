/*
 * Chooses 0660 for files in a folder set up for group sharing (group-writable or set-group-ID) and
 * 0600 otherwise, and applies it to an open descriptor or to a path.
 */
#include "platform/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace platform {

mode_t privateFileMode(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 &&
        (info.st_mode & (S_IWGRP | S_ISGID)) != 0)
        return S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    return S_IRUSR | S_IWUSR;
}

bool makePrivate(int fd, const QString& folder) {
    return ::fchmod(fd, privateFileMode(folder)) == 0;
}

bool makePrivate(const QString& path) {
    return ::chmod(QFile::encodeName(path).constData(),
                   privateFileMode(QFileInfo(path).absolutePath())) == 0;
}

} // namespace platform
