#pragma once

#include <QSqlError>
#include <QString>

// How a statement's bindings are refused, worded once for both drivers: a name the statement
// does not use, a parameter left without a value, values bound by position that do not match.
namespace data::binding {

inline QString unknownName(const QString& name) {
    return QStringLiteral("参数 %1 在语句中不存在").arg(name);
}

inline QString unbound(const QString& name) {
    return QStringLiteral("参数 %1 没有绑定值").arg(name);
}

inline QString countMismatch(qsizetype parameters, qsizetype values) {
    return QStringLiteral("语句有 %1 个参数，绑定了 %2 个值").arg(parameters).arg(values);
}

inline QSqlError error(const QString& message) {
    return QSqlError(QStringLiteral("Unable to bind parameters"), message,
                     QSqlError::StatementError);
}

} // namespace data::binding
