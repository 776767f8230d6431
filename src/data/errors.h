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

// The database file is no longer the one the program opened: it was replaced under the running
// program (a restore made from elsewhere). Whatever was written now would go into the old file.
class DatabaseReplacedError : public StatementError {
public:
    DatabaseReplacedError()
        : StatementError(QStringLiteral("数据库文件已被替换（可能在别处恢复了数据）。"
                                        "为了不把数据写进已被替换的旧数据库，"
                                        "请退出并重新启动本程序。")) {}
};

// A transaction of the server that other seats got in the way of (a serialization failure, a
// deadlock, a unique key taken meanwhile): running it again may well succeed.
class ConflictError : public StatementError {
public:
    using StatementError::StatementError;
};

// The connection to the server broke during the statement: what it did is undone unless its
// commit was under way (the message then says the outcome is not known).
class ConnectionLostError : public StatementError {
public:
    using StatementError::StatementError;
};

// The text for an error of the engine: a Chinese explanation for its common failure codes,
// followed by the engine's own text; other errors keep the engine's text alone.
QString describeEngineError(int code, const QString& engineText);
// The same for an error reported through Qt SQL by either of our drivers: the file store's
// native code is the engine's extended result code, a decimal number; the server's is
// "SQLSTATE " and the server's code, explained by describeServerError (data/server_errors.h).
QString messageOf(const QSqlError& error);

} // namespace data
