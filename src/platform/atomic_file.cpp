#include "platform/atomic_file.h"

#include "platform/message_text.h"
#include "platform/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kTemporarySuffix[] = ".piaoju-tmp";
constexpr int kRandomLetters = 6;
// A file name of up to 255 bytes must still leave room for the dot, the letters and the suffix.
constexpr qsizetype kNameCharactersKept = 50;
constexpr qsizetype kBufferBytes = 256 * 1024;

// The temporary file as the caller's writer sees it: buffered, and keeping the errno of the
// first write that failed, so that the user is told why.
class TemporaryDevice : public QIODevice {
public:
    explicit TemporaryDevice(int fd) : fd_(fd) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    int failure() const { return failure_; }
    // Bytes go to the file in the order they are written; there is no going back.
    bool isSequential() const override { return true; }

    bool flushBuffer() {
        if (!writeOut(buffer_.constData(), buffer_.size()))
            return false;
        buffer_.clear();
        return true;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override {
        if (failure_ != 0)
            return -1;
        if (buffer_.size() + size > kBufferBytes) {
            if (!flushBuffer())
                return -1;
            // A large block goes straight to the file rather than through a copy.
            if (size >= kBufferBytes)
                return writeOut(data, size) ? size : -1;
        }
        buffer_.append(data, size);
        return size;
    }

private:
    bool writeOut(const char* data, qint64 size) {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure_ = n < 0 ? errno : EIO;
                return false;
            }
            done += n;
        }
        return true;
    }

    int fd_;
    int failure_ = 0;
    QByteArray buffer_;
};

// A temporary file beside the target; removed on every way out unless it was renamed.
class Temporary {
public:
    Temporary(const QString& folder, const QString& fileName, const QString& target)
        : target_(target) {
        const QString stem = fileName.left(kNameCharactersKept);
        static constexpr char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 32; ++attempt) {
            QString letters;
            for (int i = 0; i < kRandomLetters; ++i)
                letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
            const QString name = QLatin1Char('.') + stem + QLatin1Char('.') + letters +
                                 QLatin1String(kTemporarySuffix);
            path_ = QFile::encodeName(folder + QLatin1Char('/') + name);
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                         0666);
            if (fd_ >= 0)
                return;
            if (errno != EEXIST)
                break;
        }
        const int error = errno;
        path_.clear();
        throw FileWriteError(target_, error);
    }
    ~Temporary() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.isEmpty())
            ::unlink(path_.constData());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return fd_; }
    [[noreturn]] void fail(int error) const { throw FileWriteError(target_, error); }

    // Flushes and closes the file, then renames it over the target.
    void commit() {
        while (::fsync(fd_) != 0) {
            // A file system that cannot flush (EINVAL) has nothing more to flush.
            if (errno == EINVAL)
                break;
            if (errno != EINTR)
                fail(errno);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            fail(errno);
        if (::rename(path_.constData(), QFile::encodeName(target_).constData()) != 0)
            fail(errno);
        path_.clear();
    }

private:
    QString target_;
    QByteArray path_;
    int fd_ = -1;
};

mode_t modeFor(FileAccess access, const QString& folder, const QByteArray& target) {
    switch (access) {
    case FileAccess::OwnerOnly: {
        // A folder shared by a group (set-group-ID) lets that group in as well, or the other
        // clerks of the shop could no longer read the settings once one of them had saved them.
        struct stat shared {};
        if (::stat(QFile::encodeName(folder).constData(), &shared) == 0 &&
            (shared.st_mode & S_ISGID) != 0)
            return S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
        return S_IRUSR | S_IWUSR;
    }
    case FileAccess::Private:
        return privateFileMode(folder);
    case FileAccess::Keep:
        break;
    }
    struct stat info {};
    if (::lstat(target.constData(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool flushFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result = ::fsync(fd);
    // A file system that cannot flush a folder (EINVAL) keeps its entries as it writes them.
    if (result != 0 && errno == EINVAL)
        result = 0;
    return ::close(fd) == 0 && result == 0;
}

FileWriteError::FileWriteError(const QString& path, int error)
    : FileWriteError(
          path, error,
          error == 0 ? QStringLiteral("无法写入文件 %1。").arg(path)
                     : QStringLiteral("无法写入文件 %1：%2。").arg(path, systemErrorText(error))) {}

FileWriteError::FileWriteError(const QString& path, int error, const QString& message)
    : std::runtime_error(message.toStdString()), path_(path), error_(error) {}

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
    const QString folder = info.absolutePath();
    const QByteArray target = QFile::encodeName(path);
    // Renaming over a read-only file would ignore the user's decision. A link is replaced, not
    // written through, so its target's permissions do not count.
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0 && !S_ISLNK(existing.st_mode) &&
        ::access(target.constData(), W_OK) != 0)
        throw FileWriteError(path, errno);
    removeStaleTemporaries(folder);
    Temporary temporary(folder, info.fileName(), path);
    // Narrowed before the first byte is written, so the data is never readable by others.
    if (::fchmod(temporary.fd(), modeFor(access, folder, target)) != 0)
        temporary.fail(errno);
    TemporaryDevice device(temporary.fd());
    if (!write(device) || !device.flushBuffer())
        temporary.fail(device.failure());
    temporary.commit();
    // The new file's entry made durable; the file is already in place, so a failure here
    // changes nothing the user could act on.
    flushFolder(folder);
}

bool isTemporaryName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.[A-Za-z0-9]{%1}%2$")
            .arg(kRandomLetters)
            .arg(QRegularExpression::escape(QLatin1String(kTemporarySuffix))));
    return pattern.match(name).hasMatch();
}

qint64 removeStaleTemporaries(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    qint64 freed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(QFile::decodeName(entry->d_name)))
            continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            now - info.st_mtime < kStaleTemporarySeconds)
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            freed += info.st_size;
    }
    ::closedir(dir);
    return freed;
}

} // namespace platform
