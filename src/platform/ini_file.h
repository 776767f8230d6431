#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// Raised when a settings file cannot be written; the message is the one the user sees.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& path);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// An INI file kept as its lines, byte for byte, so that whatever we do not touch (other
// sections, other keys, comments, even lines we cannot parse or bytes we cannot decode) is
// written back exactly as it was read. Section and key names match without regard to ASCII
// case; values are raw bytes, and the caller decides their encoding.
class IniFile {
public:
    // Reads the file; a missing or unreadable file gives an empty one.
    static IniFile load(const QString& path);
    static IniFile parse(const QByteArray& text);

    // The value of the first `key` in the first section named `section`.
    std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;

    // Replaces the value of the first such key and drops later duplicates of it in that
    // section, or appends the key at the end of the section; a missing section is appended
    // under the name `section`.
    void setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);

    QByteArray serialize() const;

    // Writes the whole file to a temporary file beside `path` and renames it over `path`, so
    // that a failure never leaves half a file. Throws IniWriteError.
    void save(const QString& path) const;

private:
    struct Line {
        enum class Kind { Other, Section, Key } kind = Kind::Other;
        QByteArray raw;  // as read, without the line end
        QByteArray name; // section or key name, trimmed
    };

    qsizetype findSection(const QByteArray& section) const;
    // One past the last line of the section starting at `header`.
    qsizetype sectionEnd(qsizetype header) const;

    std::vector<Line> lines_;
    QByteArray lineEnd_ = "\n";
};

} // namespace platform
