/*
 * Sorts a QSqlError from either driver into kinds of failure and turns server errors into text for
 * the user. sqlState strips the "SQLSTATE " prefix from the native code. The predicates test that
 * state, or the file store's numeric code when there is no state. describeServerError walks the
 * explanation table, and the first entry whose state is a prefix of the error's state wins.
 */
#include "data/server_errors.h"

#include "data/sqlite_api.h"

#include <QSqlError>

namespace data {

namespace {

const QLatin1String kPrefix("SQLSTATE ");

struct Explanation {
    const char* state; // five characters, or a class of two
    const char* text;
};

// The failures a clerk can meet, most specific first.
constexpr Explanation kExplanations[] = {
    {"57P01", "数据库服务器正在关闭或重新启动，请稍后再试"},
    {"57P02", "数据库服务器正在关闭或重新启动，请稍后再试"},
    {"57P03", "数据库服务器正在启动或关闭，暂时不接受连接，请稍后再试"},
    {"57014", "操作用时过长，已被数据库服务器取消"},
    {"53100", "数据库服务器的磁盘已满，数据无法写入"},
    {"53200", "数据库服务器的内存不足"},
    {"53300", "数据库服务器的连接数已满，请先关闭其他电脑上不用的程序"},
    {"53", "数据库服务器的资源不足"},
    {"42501", "数据库用户没有执行此操作的权限"},
    {"23505", "这条数据已经存在，不能重复"},
    {"40001", "其他电脑正在同时修改相同的数据，这次修改没有保存，请再试一次"},
    {"40P01", "其他电脑正在同时修改相同的数据，这次修改没有保存，请再试一次"},
    {"25006", "数据库服务器处于只读状态，无法保存数据"},
    {"25P02", "前面的操作出错，整个修改已撤销，数据没有保存"},
    {"55P03", "数据正被其他电脑锁定，请稍后再试"},
    {"08", "与数据库服务器的连接已断开"},
};

// These are the states the driver gives a connection that could never be made. 53300 and 57P03
// also appear among the explanations.
constexpr const char* kConnectFailures[] = {"08001", "08004", "28000", "28P01",
                                            "3D000", "53300", "57P03"};

} // namespace

QString sqlState(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // Turns "SQLSTATE 40P01" into "40P01". A file store code such as "2067" has no prefix and
    // gives "".
    return code.startsWith(kPrefix) ? code.mid(kPrefix.size()) : QString();
}

QString serverErrorCode(const QString& state) {
    return kPrefix + state;
}

bool isConnectionLost(const QSqlError& error) {
    const QString state = sqlState(error);
    // A connection that was never made has not been lost, and an error of the file store has no
    // state, so both give false.
    if (state.isEmpty() || isConnectFailure(state))
        return false;
    return error.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("08")) ||
           state == QLatin1String("57P01") || state == QLatin1String("57P02");
}

bool isRetryable(const QSqlError& error) {
    const QString state = sqlState(error);
    return state == QLatin1String("40001") || state == QLatin1String("40P01");
}

bool isUniqueViolation(const QSqlError& error) {
    const QString state = sqlState(error);
    if (!state.isEmpty())
        return state == QLatin1String("23505");
    // With no state the error is from the file store. A code that does not parse as a number gives
    // false.
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric && (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY);
}

bool isConnectFailure(const QString& state) {
    for (const char* s : kConnectFailures) {
        if (state == QLatin1String(s))
            return true;
    }
    return false;
}

QString describeServerError(const QSqlError& error) {
    const QString state = sqlState(error);
    // A failed connection already carries its whole message in the driver text, so no explanation
    // is put in front of it.
    if (error.type() == QSqlError::ConnectionError && isConnectFailure(state))
        return error.driverText();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // Order decides the match: "53300" meets its own entry before the class "53", while "53400"
    // falls to the class. An empty state matches no entry, and the plain text is returned.
    for (const Explanation& e : kExplanations) {
        if (state.startsWith(QLatin1String(e.state)))
            return QString::fromUtf8(e.text) + QStringLiteral("（") + text + QStringLiteral("）");
    }
    return text;
}

} // namespace data
