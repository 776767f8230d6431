/*
 * Builds a delivered database in a temporary program folder and opens it through a data module, so
 * tests can read rows as maps; RawConnection opens a separately named SQLCipher connection to any
 * file with the delivered key and returns the first column of each row.
 */
#include "support/test_database.h"

#include "data/errors.h"
#include "data/schema.h"
#include "data/sqlcipher_driver.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

TestDatabase::TestDatabase() {
    // openConnection needs the file, so the delivered database is created first, keyed the same
    // way.
    data::createDeliveredDatabase(path(), QString::fromLatin1(kDeliveredKey));
    house.openConnection(path(), QString::fromLatin1(kDeliveredKey));
}

std::vector<QVariantMap> TestDatabase::rows(const QString& statement, const Bindings& bindings) {
    QSqlQuery query(house.democnn);
    house.run(query, statement, bindings);
    std::vector<QVariantMap> result;
    while (query.next()) {
        QVariantMap row;
        const QSqlRecord record = query.record();
        // QVariantMap keeps one value per key, so when two columns share a name, the later one
        // wins.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        result.push_back(row);
    }
    return result;
}

void TestDatabase::exec(const QString& statement, const Bindings& bindings) {
    QSqlQuery query(house.democnn);
    house.run(query, statement, bindings);
}

RawConnection::RawConnection(const QString& path)
    : name_(QStringLiteral("raw-") + QUuid::createUuid().toString()) {
    SqlCipherDriver::registerDriver();
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kName), name_);
    db.setDatabaseName(path);
    db.setPassword(QString::fromLatin1(kDeliveredKey));
    db.setConnectOptions(QStringLiteral("CREATE"));
    if (!db.open()) {
        const QString message = data::messageOf(db.lastError());
        // The local handle is dropped before removeDatabase, because Qt will not cleanly remove a
        // connection that is still referenced.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw data::OpenError(message);
    }
}

RawConnection::~RawConnection() {
    // Passing false stops database() from opening the connection again just to close it.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

QVariantList RawConnection::exec(const QString& statement, const Bindings& bindings) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.prepare(statement))
        throw data::StatementError(data::messageOf(query.lastError()));
    for (const auto& [name, value] : bindings)
        query.bindValue(name, value);
    if (!query.exec())
        throw data::StatementError(data::messageOf(query.lastError()));
    QVariantList values;
    // Only column 0 is kept; a statement with no result rows returns an empty list.
    while (query.next())
        values << query.value(0);
    return values;
}
