#pragma once

#include "platform/atomic_file.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// Raised when a settings file cannot be written; the message ("Unable to write to <path>") is
// the one the user sees.
class IniWriteError : public FileWriteError {
public:
    explicit IniWriteError(const QString& path, int error = 0)
        : FileWriteError(path, error, QStringLiteral("Unable to write to %1").arg(path)) {}
};

// Raised when a settings file exists but cannot be read (permissions, an I/O error, not a
// regular file, too large). Such a file is never rewritten: what we could not read we would
// lose. The message is Chinese and names the file and the reason.
class IniReadError : public std::runtime_error {
public:
    IniReadError(const QString& path, const QString& reason);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Far more than any settings file of ours holds.
inline constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

// An INI file kept as its lines, byte for byte, so that whatever we do not touch (other
// sections, other keys, comments, even lines we cannot parse or bytes we cannot decode) is
// written back exactly as it was read. Section and key names match without regard to ASCII
// case; values are raw bytes, and the caller decides their encoding.
//
// Values are read as the Windows INI functions read them: blanks around the value are dropped,
// and so is one pair of double quotes around it ("abc" reads as abc).
class IniFile {
public:
    // Reads the file; a missing file gives an empty one. A file that exists but cannot be read,
    // or that is no regular file of at most kMaxSettingsBytes (after following a link), throws
    // IniReadError; a FIFO or a device is never read from.
    static IniFile load(const QString& path);
    static IniFile parse(const QByteArray& text);

    // The value of the first `key` in the first section named `section`.
    std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;

    // Replaces the value of the first such key in that section (a later duplicate stays as it
    // is, unread), or appends the key at the end of the section; a missing section is appended
    // under the name `section`. A value that would not read back as itself (blanks at either
    // end, or quotes around it) is written inside double quotes.
    void setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);

    QByteArray serialize() const;

    // Replaces the file at `path` atomically (writeFileAtomically): a failure, a full disk
    // included, leaves the old file whole. A file holding the database key is made readable by
    // its owner only. Throws IniWriteError.
    void save(const QString& path) const;

private:
    struct Line {
        enum class Kind { Other, Section, Key } kind = Kind::Other;
        QByteArray raw;  // as read, without the line end
        QByteArray name; // section or key name, trimmed
        QByteArray end;  // "\n", "\r\n", or nothing after the file's last line
    };

    // Inserts `line` before index `at`, ending it as the file ends its lines.
    void insertLine(qsizetype at, Line line);

    qsizetype findSection(const QByteArray& section) const;
    // One past the last line of the section starting at `header`.
    qsizetype sectionEnd(qsizetype header) const;

    std::vector<Line> lines_;
    QByteArray lineEnd_ = "\n"; // for the lines we add: "\r\n" when the file uses it anywhere
};

} // namespace platform
