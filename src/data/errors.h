#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace data {

// The database file could not be opened: missing, wrong key, not a database of ours.
class OpenError : public std::runtime_error {
public:
    explicit OpenError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The database opens but cannot be written: the file or its folder is read-only. The message
// is meant for the user, who can do something about it.
class ReadOnlyError : public OpenError {
public:
    using OpenError::OpenError;
};

// A statement the database refused. The message is the engine's own, after a Chinese
// explanation for the failures a user can meet (read-only, locked, disk full, damaged file).
class StatementError : public std::runtime_error {
public:
    explicit StatementError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The text for an error of the engine: a Chinese explanation for its common failure codes,
// followed by the engine's own text; other errors keep the engine's text alone.
QString describeEngineError(int code, const QString& engineText);
// The same for an error reported through Qt SQL by our driver (its native code is the
// engine's extended result code).
QString messageOf(const QSqlError& error);

} // namespace data
