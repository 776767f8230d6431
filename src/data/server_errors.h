#pragma once

#include <QString>

class QSqlError;

namespace data {
bool isConnectionLost(const QSqlError& error);
bool isRetryable(const QSqlError& error);
bool isUniqueViolation(const QSqlError& error);
QString sqlState(const QSqlError& error);
} // namespace data
