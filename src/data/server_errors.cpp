#include "data/server_errors.h"

#include <QSqlError>

namespace data {
QString sqlState(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    return code.size() == 5 && !code.at(0).isDigit() ? code : (code.size() == 5 ? code : QString());
}
bool isConnectionLost(const QSqlError& error) {
    const QString state = sqlState(error);
    return error.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("08")) ||
           state == QLatin1String("57P01");
}
bool isRetryable(const QSqlError& error) {
    const QString state = sqlState(error);
    return state == QLatin1String("40001") || state == QLatin1String("40P01");
}
bool isUniqueViolation(const QSqlError& error) {
    return sqlState(error) == QLatin1String("23505");
}
} // namespace data
