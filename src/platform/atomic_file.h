#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <stdexcept>

namespace platform {

// Raised when a file cannot be written; the message ("Unable to write to <path>") is the one
// the user sees.
class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const QString& path);
    const QString& path() const { return path_; }

private:
    QString path_;
};

enum class FileAccess {
    Keep,      // an existing file keeps its permissions; a new one gets the usual ones
    OwnerOnly, // 0600, also when an existing file is replaced: the file holds a secret; 0660
               // in a folder shared by its group (set-group-ID)
};

// Replaces the file at `path` with `bytes`: they go to a temporary file beside it, which is
// renamed over `path` only once every byte has been written and flushed. On any failure (a
// full disk, a read-only file or folder) the old file stays as it was and FileWriteError is
// thrown. A read-only file is the user's decision and is never replaced.
void writeFileAtomically(const QString& path, const QByteArray& bytes,
                         FileAccess access = FileAccess::Keep);

// Writes every byte to `device`; false when a write fails.
bool writeAll(QIODevice& device, QByteArrayView bytes);

// The same for a file too large to be made in memory first: `write` writes it to the device
// and returns false when a write fails.
using FileWriter = std::function<bool(QIODevice&)>;
void writeFileAtomically(const QString& path, const FileWriter& write,
                         FileAccess access = FileAccess::Keep);

} // namespace platform
