#pragma once

#include <QString>

class QSqlError;

// What kind of failure a QSqlError of either driver is. The server driver's errors carry the
// server's five-character SQLSTATE as the native code in the form "SQLSTATE 23505"; the file
// store's carry the engine's extended result code as a decimal number ("2067"), so the two
// never look alike.
namespace data {

// What kind of failure a QSqlError of either driver is.
bool isConnectionLost(const QSqlError& error);  // the server is gone / the connection broke
bool isRetryable(const QSqlError& error);       // serialization failure 40001, deadlock 40P01
bool isUniqueViolation(const QSqlError& error); // 23505 (the file store's unique constraints too)
QString sqlState(const QSqlError& error);       // "" for the file store's errors

// The native code the server driver gives an error of `state`.
QString serverErrorCode(const QString& state);

// The text the user sees for an error of the server driver: a Chinese explanation of the
// failures a clerk can meet, followed by the server's own text; the server's text alone for
// the others. A failed connection carries its whole Chinese message already (see
// PgDriver::open), which is given as it is.
QString describeServerError(const QSqlError& error);

// Whether `state` is one the server driver gives a connection that could not be made.
bool isConnectFailure(const QString& state);

} // namespace data
