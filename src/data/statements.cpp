/*
 * Turns a catalogue statement into the SQL text for one store. Its lines are joined with line
 * breaks. For the server store, the file's text is swapped for the server's wherever kServerTexts
 * or kServerLines pairs one. Whole statements are matched by array address, single lines by their
 * text.
 */
#include "data/statements.h"

#include <QStringList>
#include <cstring>

namespace sql {

QString text(Statement statement) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(statement.size()));
    for (const char* line : statement)
        lines << QString::fromUtf8(line);
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Matches by address, so only the catalogue array itself is found. A span over a copy of the same
// lines gets nullptr, and callers then fall back to the file's text.
const ServerText* serverText(Statement statement) {
    for (const ServerText& entry : kServerTexts) {
        if (entry.file.data() == statement.data())
            return &entry;
    }
    return nullptr;
}

} // namespace

QString text(Statement statement, Store store) {
    if (store == Store::Server) {
        if (const ServerText* entry = serverText(statement))
            return text(entry->server);
    }
    return text(statement);
}

QString line(const char* line, Store store) {
    if (store == Store::Server) {
        // By the text, not the pointer: two translation units may hold the same line's text
        // apart (a sanitizer's build keeps every literal whole).
        for (const ServerLine& entry : kServerLines) {
            if (std::strcmp(entry.file, line) == 0)
                return QString::fromUtf8(entry.server);
        }
    }
    return QString::fromUtf8(line);
}

// The empty pair comes back for the file store and for any statement without a server text.
SortKeyParameter sortKeyParameter(Statement statement, Store store) {
    if (store == Store::Server) {
        if (const ServerText* entry = serverText(statement))
            return entry->sortKey;
    }
    return {};
}

} // namespace sql
