#include "data/dbhouse.h"

#include "data/errors.h"
#include "data/sqlcipher_driver.h"

#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

namespace {

Tdbhouse* g_dbhouse = nullptr;

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("democnn-%1").arg(++counter);
}

QSqlDatabase makeConnection(const QString& name) {
    SqlCipherDriver::registerDriver();
    return QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kName), name);
}

QString messageOf(const QSqlError& error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

} // namespace

Tdbhouse* dbhouse() {
    return g_dbhouse;
}
void setDbhouse(Tdbhouse* house) {
    g_dbhouse = house;
}

Tdbhouse::Tdbhouse(QObject* parent)
    : QObject(parent), democnn(makeConnection(newConnectionName())), qcx(democnn), qin(democnn),
      qup(democnn), qsum(democnn), qkdst(democnn), connectionName_(democnn.connectionName()) {}

Tdbhouse::~Tdbhouse() {
    // Every query must let go of the connection before it is removed.
    qcx = QSqlQuery();
    qin = QSqlQuery();
    qup = QSqlQuery();
    qsum = QSqlQuery();
    qkdst = QSqlQuery();
    for (QSqlQueryModel* grid : {&qdjcx, &qdw, &qxmcx, &qyg, &qdc, &qdcsp})
        grid->clear();
    democnn.close();
    democnn = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void Tdbhouse::openConnection(const QString& path, const QString& key) {
    democnn.close();
    democnn.setDatabaseName(path);
    democnn.setPassword(key);
    democnn.setConnectOptions(QString());
    const bool ok = democnn.open();
    // The key stays with the connection no longer than the open.
    democnn.setPassword(QString());
    if (!ok)
        throw data::OpenError(messageOf(democnn.lastError()));
}

bool Tdbhouse::connected() const {
    return democnn.isOpen();
}

QSqlQuery& Tdbhouse::run(QSqlQuery& query, sql::Statement statement, const Bindings& bindings) {
    return run(query, sql::text(statement), bindings);
}

QSqlQuery& Tdbhouse::run(QSqlQuery& query, const QString& statement, const Bindings& bindings) {
    query.finish();
    if (!query.prepare(statement))
        throw data::StatementError(messageOf(query.lastError()));
    for (const auto& [name, value] : bindings)
        query.bindValue(name, value);
    if (!query.exec())
        throw data::StatementError(messageOf(query.lastError()));
    return query;
}

void Tdbhouse::show(QSqlQueryModel& grid, sql::Statement statement, const Bindings& bindings) {
    show(grid, sql::text(statement), bindings);
}

void Tdbhouse::show(QSqlQueryModel& grid, const QString& statement, const Bindings& bindings) {
    QSqlQuery query(democnn);
    run(query, statement, bindings);
    grid.setQuery(std::move(query));
    if (grid.lastError().isValid())
        throw data::StatementError(messageOf(grid.lastError()));
}

long long Tdbhouse::count(sql::Statement statement, const Bindings& bindings) {
    run(qcx, statement, bindings);
    const long long n = qcx.next() ? qcx.value(QStringLiteral("expr1001")).toLongLong() : 0;
    qcx.finish();
    return n;
}

Tdbhouse::Transaction::Transaction(Tdbhouse& house) : house_(house) {
    if (!house_.democnn.transaction())
        throw data::StatementError(messageOf(house_.democnn.lastError()));
    open_ = true;
}

Tdbhouse::Transaction::~Transaction() {
    if (open_)
        house_.democnn.rollback();
}

void Tdbhouse::Transaction::commit() {
    if (!house_.democnn.commit())
        throw data::StatementError(messageOf(house_.democnn.lastError()));
    open_ = false;
}
