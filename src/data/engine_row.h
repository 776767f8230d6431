#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <vector>

struct sqlite3_stmt;

namespace data {

// The row the engine stands on, read in place: no value is copied until asked for, and only
// the columns asked for. Valid only while the visit it is handed to runs.
class EngineRow {
public:
    enum class Kind { Null, Integer, Real, Text, Blob };

    explicit EngineRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    // A row another driver (the server's) handed over as values; a text's UTF-8 is made when
    // it is asked for.
    explicit EngineRow(const std::vector<QVariant>& values)
        : values_(&values), utf8_(values.size()) {}
    int columns() const;
    // Ask the kind first: the value is then read as the engine holds it.
    Kind kind(int column) const;
    long long integer(int column) const;
    double real(int column) const;
    // A text's UTF-8 bytes, or a blob's bytes.
    QByteArrayView bytes(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    const std::vector<QVariant>* values_ = nullptr;
    mutable std::vector<QByteArray> utf8_;
};

} // namespace data
