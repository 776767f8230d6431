#pragma once

#include <QString>
#include <stdexcept>

namespace data {

// The database file could not be opened: missing, wrong key, not a database.
class OpenError : public std::runtime_error {
public:
    explicit OpenError(const QString& engineMessage)
        : std::runtime_error(engineMessage.toStdString()) {}
};

// A statement the database refused; the message is the engine's own.
class StatementError : public std::runtime_error {
public:
    explicit StatementError(const QString& engineMessage)
        : std::runtime_error(engineMessage.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace data
