#include "platform/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()),
      path_(path) {}

IniFile IniFile::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IniFile{};
    return parse(file.readAll());
}

IniFile IniFile::parse(const QByteArray& text) {
    IniFile ini;
    if (text.contains("\r\n"))
        ini.lineEnd_ = "\r\n";
    QList<QByteArray> rows = text.split('\n');
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast(); // the final line end
    ini.lines_.reserve(static_cast<size_t>(rows.size()));
    for (QByteArray& row : rows) {
        if (row.endsWith('\r'))
            row.chop(1);
        Line line;
        line.raw = row;
        const QByteArray trimmed = row.trimmed();
        const qsizetype close = trimmed.indexOf(']');
        const qsizetype eq = row.indexOf('=');
        if (trimmed.startsWith('[') && close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        } else if (eq > 0 && !trimmed.startsWith(';')) {
            line.kind = Line::Kind::Key;
            line.name = row.left(eq).trimmed();
        }
        ini.lines_.push_back(std::move(line));
    }
    return ini;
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
            return line.raw.mid(line.raw.indexOf('=') + 1).trimmed();
    }
    return std::nullopt;
}

void IniFile::setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    Line keyLine{Line::Kind::Key, key + '=' + value, key};
    qsizetype header = findSection(section);
    if (header < 0) {
        // A blank line keeps a new section apart from the one before it.
        if (!lines_.empty() && !lines_.back().raw.trimmed().isEmpty())
            lines_.push_back(Line{});
        lines_.push_back(Line{Line::Kind::Section, '[' + section + ']', section});
        lines_.push_back(std::move(keyLine));
        return;
    }
    qsizetype end = sectionEnd(header);
    bool replaced = false;
    for (qsizetype i = header + 1; i < end;) {
        Line& line = lines_[static_cast<size_t>(i)];
        if (line.kind != Line::Kind::Key || line.name.compare(key, Qt::CaseInsensitive) != 0) {
            ++i;
        } else if (!replaced) {
            // Keep the name as the file spells it.
            keyLine.raw = line.name + '=' + value;
            keyLine.name = line.name;
            line = keyLine;
            replaced = true;
            ++i;
        } else {
            lines_.erase(lines_.begin() + i);
            --end;
        }
    }
    if (replaced)
        return;
    // Append after the last non-blank line of the section, so blank separators stay last.
    qsizetype at = end;
    while (at > header + 1 && lines_[static_cast<size_t>(at - 1)].raw.trimmed().isEmpty())
        --at;
    lines_.insert(lines_.begin() + at, std::move(keyLine));
}

QByteArray IniFile::serialize() const {
    QByteArray out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += lineEnd_;
    }
    return out;
}

void IniFile::save(const QString& path) const {
    const QFileInfo info(path);
    // A read-only settings file is the user's decision; replacing it by rename would ignore it.
    if (info.exists() && !info.isWritable())
        throw IniWriteError(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IniWriteError(path);
    const QByteArray bytes = serialize();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw IniWriteError(path);
}

} // namespace platform
