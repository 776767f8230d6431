/*
 * Turns database errors into text for the user. messageOf sends an error that carries an SQLSTATE
 * to the server's explanation. Any other error with a numeric native code goes to
 * describeEngineError, which puts a Chinese explanation before the engine's text for common
 * failures.
 */
#include "data/errors.h"

#include "data/server_errors.h"
#include "data/sqlite_api.h"

#include <QSqlError>

namespace data {

QString describeEngineError(int code, const QString& engineText) {
    const char* explanation = nullptr;
    switch (code & 0xff) { // the primary code of an extended one
    case SQLITE_READONLY:
        explanation = "数据库文件是只读的，无法保存数据";
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        explanation = "数据库正被其他程序占用，请稍后再试";
        break;
    case SQLITE_FULL:
        explanation = "磁盘已满，数据无法写入数据库";
        break;
    case SQLITE_IOERR:
        explanation = "读写数据库文件时出错";
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        explanation = "数据库文件已损坏，或不是本程序的数据库";
        break;
    case SQLITE_CANTOPEN:
        explanation = "无法打开数据库文件或其所在的文件夹";
        break;
    // Codes with no explanation keep the engine's text exactly as it is.
    default:
        return engineText;
    }
    return QString::fromUtf8(explanation) + QStringLiteral("（") + engineText +
           QStringLiteral("）");
}

QString messageOf(const QSqlError& error) {
    if (!sqlState(error).isEmpty())
        return describeServerError(error);
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    bool numeric = false;
    // A code that is not a number, such as an empty one, leaves the text alone. A code of 1032
    // masks to 8 (1032 & 0xff), the read-only case.
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric ? describeEngineError(code, text) : text;
}

} // namespace data
