#include "support/test_database.h"

#include "data/schema.h"

#include <QSqlRecord>

TestDatabase::TestDatabase() {
    data::createDeliveredDatabase(path(), QString::fromLatin1(kDeliveredKey));
    house.openConnection(path(), QString::fromLatin1(kDeliveredKey));
}

std::vector<QVariantMap> TestDatabase::rows(const QString& statement) {
    QSqlQuery query(house.democnn);
    house.run(query, statement);
    std::vector<QVariantMap> result;
    while (query.next()) {
        QVariantMap row;
        const QSqlRecord record = query.record();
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
