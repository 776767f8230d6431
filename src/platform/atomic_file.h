#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <stdexcept>

namespace platform {

// Raised when a file cannot be written. The message, the one the user sees, names the file and
// says why in Chinese ("无法写入文件 /media/u/票据.xls：磁盘已满。").
class FileWriteError : public std::runtime_error {
public:
    // `error` is the errno of the failure; 0 when there is none (the bytes could not be made).
    explicit FileWriteError(const QString& path, int error = 0);
    const QString& path() const { return path_; }
    int error() const { return error_; }

protected:
    FileWriteError(const QString& path, int error, const QString& message);

private:
    QString path_;
    int error_;
};

enum class FileAccess {
    Keep,      // an existing file keeps its permissions; a new one gets the usual ones
    OwnerOnly, // 0600, also when an existing file is replaced: the file holds a secret; 0660
               // in a folder shared by its group (set-group-ID)
    Private,   // privateFileMode of its folder (the owner's, or the group's too in a shared
               // folder), also when an existing file is replaced: the file holds the shop's data
};

// Replaces the file at `path` with `bytes`: they go to a temporary file beside it, which is
// flushed to the disk and renamed over `path` only once every byte is there. On any failure (a
// full disk, a read-only file or folder) the old file stays as it was and FileWriteError is
// thrown. A read-only file is the user's decision and is never replaced. A symbolic link at
// `path` is itself replaced by the new file; whatever it pointed to is left alone.
//
// Temporary files of ours that an earlier writer left behind in the folder (killed before it
// could remove them) are removed first; see removeStaleTemporaries.
void writeFileAtomically(const QString& path, const QByteArray& bytes,
                         FileAccess access = FileAccess::Keep);

// Flushes the entries of `folder` to disk: a file made, renamed or removed there survives a
// power cut only once its folder is flushed. False on failure.
bool flushFolder(const QString& folder);

// Writes every byte to `device`; false when a write fails.
bool writeAll(QIODevice& device, QByteArrayView bytes);

// The same for a file too large to be made in memory first: `write` writes it to the device
// and returns false when a write fails.
using FileWriter = std::function<bool(QIODevice&)>;
void writeFileAtomically(const QString& path, const FileWriter& write,
                         FileAccess access = FileAccess::Keep);

// The name pattern of the writer's temporary files: "." + the file's name + "." + six letters
// or digits + ".piaoju-tmp", beside the file.
bool isTemporaryName(const QString& name);
// How old a temporary file must be (seconds since its last write) to count as left behind.
inline constexpr qint64 kStaleTemporarySeconds = 10 * 60;

// Removes, in `folder`, the regular files of the current user whose names follow the
// temporary name pattern and that nobody wrote to for kStaleTemporarySeconds; nothing else.
// Returns the bytes freed.
qint64 removeStaleTemporaries(const QString& folder);

} // namespace platform
