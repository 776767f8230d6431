#include "platform/ini_file.h"

#include "platform/bounded_read.h"
#include "platform/message_text.h"

#include <cerrno>

namespace platform {
namespace {

QByteArray unquoted(const QByteArray& value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

QByteArray quotedIfNeeded(const QByteArray& value) {
    if (value.trimmed() != value || unquoted(value) != value)
        return '"' + value + '"';
    return value;
}

} // namespace

IniReadError::IniReadError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("无法读取设置文件“%1”：%2。该文件未被改动。")
                             .arg(path, reason)
                             .toStdString()),
      path_(path) {}

IniFile IniFile::load(const QString& path) {
    // Read as any file from outside is: a FIFO would hang the program, a device feed it
    // without end.
    const BoundedRead read = readBoundedFile(path, kMaxSettingsBytes);
    switch (read.status) {
    case BoundedRead::Read:
        return parse(read.bytes);
    case BoundedRead::NotRegular:
        throw IniReadError(path, QStringLiteral("它不是普通文件，而是文件夹、管道或设备"));
    case BoundedRead::TooLarge:
        throw IniReadError(path, QStringLiteral("它大于 %1 MB，不是本程序的设置文件")
                                     .arg(kMaxSettingsBytes / (1024 * 1024)));
    case BoundedRead::Unreadable:
        break;
    }
    // A missing file, or a link to nothing, is a file not written yet.
    if (read.error == ENOENT)
        return IniFile{};
    // The shared words speak of writing.
    if (read.error == EACCES || read.error == EPERM)
        throw IniReadError(path, QStringLiteral("没有读取它的权限"));
    throw IniReadError(path, systemErrorText(read.error));
}

IniFile IniFile::parse(const QByteArray& text) {
    IniFile ini;
    if (text.contains("\r\n"))
        ini.lineEnd_ = "\r\n";
    // Each line keeps its own end, so that a file with mixed line ends, or none after its last
    // line, is written back exactly as it was read.
    for (qsizetype pos = 0; pos < text.size();) {
        const qsizetype newline = text.indexOf('\n', pos);
        Line line;
        if (newline < 0) {
            line.raw = text.mid(pos);
            pos = text.size();
        } else {
            line.raw = text.mid(pos, newline - pos);
            line.end = "\n";
            if (line.raw.endsWith('\r')) {
                line.raw.chop(1);
                line.end = "\r\n";
            }
            pos = newline + 1;
        }
        const QByteArray trimmed = line.raw.trimmed();
        const qsizetype close = trimmed.indexOf(']');
        const qsizetype eq = line.raw.indexOf('=');
        if (trimmed.startsWith('[') && close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        } else if (eq > 0 && !trimmed.startsWith(';')) {
            line.kind = Line::Kind::Key;
            line.name = line.raw.left(eq).trimmed();
        }
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

void IniFile::insertLine(qsizetype at, Line line) {
    // Only the last line can lack its end; a line after it needs one between them.
    if (at == static_cast<qsizetype>(lines_.size()) && at > 0)
        lines_.back().end = lineEnd_;
    line.end = lineEnd_;
    lines_.insert(lines_.begin() + at, std::move(line));
}

qsizetype IniFile::findSection(const QByteArray& section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Section &&
            lines_[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return static_cast<qsizetype>(i);
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const {
    auto i = static_cast<size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section)
        ++i;
    return static_cast<qsizetype>(i);
}

std::optional<QByteArray> IniFile::value(const QByteArray& section, const QByteArray& key) const {
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = lines_[static_cast<size_t>(i)];
        if (line.kind == Line::Kind::Key && line.name.compare(key, Qt::CaseInsensitive) == 0)
            return unquoted(line.raw.mid(line.raw.indexOf('=') + 1).trimmed());
    }
    return std::nullopt;
}

void IniFile::setValue(const QByteArray& section, const QByteArray& key, const QByteArray& text) {
    const QByteArray value = quotedIfNeeded(text);
    qsizetype header = findSection(section);
    if (header < 0) {
        auto end = static_cast<qsizetype>(lines_.size());
        // A blank line keeps a new section apart from the one before it.
        if (!lines_.empty() && !lines_.back().raw.trimmed().isEmpty())
            insertLine(end++, Line{});
        insertLine(end++, Line{Line::Kind::Section, '[' + section + ']', section, {}});
        insertLine(end, Line{Line::Kind::Key, key + '=' + value, key, {}});
        return;
    }
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        Line& line = lines_[static_cast<size_t>(i)];
        if (line.kind == Line::Kind::Key && line.name.compare(key, Qt::CaseInsensitive) == 0) {
            // Keep the name as the file spells it.
            line.raw = line.name + '=' + value;
            return;
        }
    }
    // Append after the last non-blank line of the section, so blank separators stay last.
    qsizetype at = end;
    while (at > header + 1 && lines_[static_cast<size_t>(at - 1)].raw.trimmed().isEmpty())
        --at;
    insertLine(at, Line{Line::Kind::Key, key + '=' + value, key, {}});
}

QByteArray IniFile::serialize() const {
    QByteArray out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += line.end;
    }
    return out;
}

void IniFile::save(const QString& path) const {
    // The database key must not be readable by other users of the machine.
    const FileAccess access =
        value("Database", "Password") ? FileAccess::OwnerOnly : FileAccess::Keep;
    try {
        writeFileAtomically(path, serialize(), access);
    } catch (const FileWriteError& e) {
        throw IniWriteError(path, e.error());
    }
}

} // namespace platform
