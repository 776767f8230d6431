#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace platform {

FileWriteError::FileWriteError(const QString& path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()),
      path_(path) {}

bool writeAll(QIODevice& device, QByteArrayView bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = device.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access) {
    writeFileAtomically(
        path, [&](QIODevice& file) { return writeAll(file, bytes); }, access);
}

void writeFileAtomically(const QString& path, const FileWriter& write, FileAccess access) {
    const QFileInfo info(path);
    // Renaming over a read-only file would ignore the user's decision.
    if (info.exists() && !info.isWritable())
        throw FileWriteError(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteError(path);
    // Narrowed before the first byte is written, so the secret is never readable by others.
    // A folder shared by a group (set-group-ID) lets that group in as well, or the other clerks
    // of the shop could no longer read the settings once one of them had saved them.
    if (access == FileAccess::OwnerOnly) {
        struct stat folder {};
        const bool shared =
            ::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) == 0 &&
            (folder.st_mode & S_ISGID);
        const mode_t mode = shared ? (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP) : (S_IRUSR | S_IWUSR);
        if (::fchmod(file.handle(), mode) != 0)
            throw FileWriteError(path);
    }
    // QSaveFile buffers: a write that fails on a full disk can surface only at the flush, and
    // commit() does not always notice it. Nothing is renamed unless both succeeded.
    if (!write(file))
        throw FileWriteError(path); // QSaveFile's destructor removes the temporary file
    if (!file.flush() || file.error() != QFileDevice::NoError || !file.commit())
        throw FileWriteError(path);
}

} // namespace platform
