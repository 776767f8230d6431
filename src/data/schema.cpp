#include "data/schema.h"

#include "data/errors.h"
#include "data/passwords.h"
#include "data/sqlcipher_driver.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace data {
namespace {

// The invoice record's columns after the key, in statement order; figure columns are REAL.
// In the print staging table every column is text, as the report prints formatted figures.
constexpr const char* kInvoiceColumns =
    "jdph TEXT COLLATE NOCASE, jqbm TEXT, skdw TEXT, swdjh TEXT, kprq TEXT, sky TEXT, fwxm TEXT,"
    " je REAL, jedx TEXT, skm TEXT, fkdw TEXT COLLATE NOCASE, fkdwpyzjh TEXT COLLATE NOCASE,"
    " pm1 TEXT, gg1 TEXT, dw1 TEXT, sl1 REAL, dj1 REAL, je1 REAL,"
    " pm2 TEXT, gg2 TEXT, dw2 TEXT, sl2 REAL, dj2 REAL, je2 REAL,"
    " pm3 TEXT, gg3 TEXT, dw3 TEXT, sl3 REAL, dj3 REAL, je3 REAL,"
    " pm4 TEXT, gg4 TEXT, dw4 TEXT, sl4 REAL, dj4 REAL, je4 REAL,"
    " fphm TEXT, fkfbh TEXT, skfbh TEXT, fpdm TEXT, fphmr TEXT, fkfs TEXT, hylb TEXT";

QString stagingColumns() {
    QString columns = QString::fromLatin1(kInvoiceColumns);
    columns.replace(QLatin1String(" REAL"), QLatin1String(" TEXT"));
    columns.replace(QLatin1String(" COLLATE NOCASE"), QString());
    return columns;
}

// Text columns that are searched with a prefix "like" compare without regard to case, as the
// engine's like does, so that their indexes serve those searches.
QStringList schemaStatements() {
    const QString key = QStringLiteral("iid INTEGER PRIMARY KEY AUTOINCREMENT, ");
    return {
        QStringLiteral("CREATE TABLE zgxxb (") + key +
            QStringLiteral("py TEXT, zgxm TEXT, bz TEXT, mm TEXT)"),
        QStringLiteral("CREATE TABLE sw_dwmcb (") + key +
            QStringLiteral("dwmc TEXT COLLATE NOCASE, pyzjh TEXT COLLATE NOCASE, bh TEXT)"),
        QStringLiteral("CREATE TABLE sw_jyxmb (") + key +
            QStringLiteral(
                "jyxm TEXT COLLATE NOCASE, pyzjh TEXT COLLATE NOCASE, gg TEXT, dw TEXT)"),
        QStringLiteral("CREATE TABLE sw_djb (") + key + QString::fromLatin1(kInvoiceColumns) +
            QLatin1Char(')'),
        QStringLiteral("CREATE TABLE sw_djbdy (") + key + stagingColumns() + QLatin1Char(')'),
        QStringLiteral("CREATE INDEX sw_djb_jdph ON sw_djb (jdph)"),
        QStringLiteral("CREATE INDEX sw_djb_kprq ON sw_djb (kprq)"),
        QStringLiteral("CREATE INDEX sw_dwmcb_dwmc ON sw_dwmcb (dwmc)"),
        QStringLiteral("CREATE INDEX sw_jyxmb_jyxm ON sw_jyxmb (jyxm)"),
        QStringLiteral("CREATE INDEX zgxxb_py ON zgxxb (py)"),
        QStringLiteral("PRAGMA user_version = 1"),
    };
}

void fill(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!db.transaction())
        throw OpenError(db.lastError().databaseText());
    for (const QString& statement : schemaStatements()) {
        if (!query.exec(statement))
            throw OpenError(query.lastError().databaseText());
    }
    query.prepare(QStringLiteral("insert into zgxxb(py,zgxm,bz,mm) values(:py,:zgxm,:bz,:mm)"));
    query.bindValue(QStringLiteral(":py"), QString::fromUtf8(kDeliveredOperatorNumber));
    query.bindValue(QStringLiteral(":zgxm"), QString::fromUtf8(kDeliveredOperatorName));
    query.bindValue(QStringLiteral(":bz"), QString());
    query.bindValue(QStringLiteral(":mm"), hashPassword(QString::fromUtf8(kDefaultPassword)));
    if (!query.exec() || !db.commit())
        throw OpenError(query.lastError().databaseText());
}

} // namespace

void createDeliveredDatabase(const QString& path, const QString& key) {
    if (QFile::exists(path))
        throw OpenError(QStringLiteral("%1 exists already; it is not replaced").arg(path));
    SqlCipherDriver::registerDriver();
    const QString connection = QStringLiteral("create-") + QUuid::createUuid().toString();
    bool created = false;
    try {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kName), connection);
        db.setDatabaseName(path);
        db.setPassword(key);
        db.setConnectOptions(QStringLiteral("CREATE"));
        if (!db.open())
            throw OpenError(db.lastError().databaseText());
        created = true;
        fill(db);
        db.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(connection);
        if (created)
            QFile::remove(path);
        throw;
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace data
