#include "data/dbhouse.h"

#include "data/errors.h"
#include "data/schema.h"
#include "data/sqlcipher_driver.h"
#include "data/sqlite_api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

struct Tdbhouse::Prepared {
    explicit Prepared(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
    QSqlQuery query;
    bool reading = false;
};

namespace {

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("democnn-%1").arg(++counter);
}

QSqlDatabase makeConnection(const QString& name) {
    SqlCipherDriver::registerDriver();
    return QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kName), name);
}

int primaryCode(const QSqlError& error) {
    return error.nativeErrorCode().toInt() & 0xff;
}

bool identify(const QString& path, quint64& device, quint64& inode) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

// The shop's invoices are readable by nobody but the owner and a shared folder's group: a
// database that others could read (as older versions left it) is narrowed when opened.
void keepPrivate(const QString& path) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) == 0 && info.st_uid == ::geteuid() &&
        (info.st_mode & S_IRWXO) != 0)
        ::chmod(native.constData(), info.st_mode & (S_IRWXU | S_IRWXG));
}

} // namespace

Tdbhouse::Tdbhouse(QObject* parent)
    : QObject(parent), democnn(makeConnection(newConnectionName())),
      connectionName_(democnn.connectionName()) {}

Tdbhouse::~Tdbhouse() {
    // Every query must let go of the connection before it is removed.
    statements_.clear();
    qdjcx.clear();
    for (QSqlQueryModel* grid : {&qdw, &qxmcx, &qyg, &qdc, &qdcsp})
        grid->clear();
    democnn.close();
    democnn = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void Tdbhouse::dropStatements() {
    for (const auto& [text, statement] : statements_) {
        if (statement->reading)
            throw std::logic_error("a statement of the data module is still being read");
    }
    statements_.clear();
}

void Tdbhouse::openConnection(const QString& path, const QString& key) {
    dropStatements();
    qdjcx.clear();
    democnn.close();
    democnn.setDatabaseName(path);
    democnn.setPassword(key);
    democnn.setConnectOptions(QString());
    const bool ok = democnn.open();
    // The key stays with the connection no longer than the open.
    democnn.setPassword(QString());
    if (!ok)
        throw data::OpenError(data::messageOf(democnn.lastError()));
    path_ = path;
    identify(path, device_, inode_);
    keepPrivate(path);
    try {
        data::checkTables(democnn);
        checkWritable(path);
        data::upgradeSchema(democnn);
    } catch (...) {
        democnn.close();
        throw;
    }
}

// A database that cannot be written is found now, not at the first save: a write that is
// rolled back at once proves that the file takes writes and that the journal can be created
// beside it. A database that another program is writing to cannot be tried; it is taken as
// writable, and a later statement waits for it.
void Tdbhouse::checkWritable(const QString& path) {
    QSqlError failure;
    if (democnn.transaction()) {
        QSqlQuery probe(democnn);
        if (!probe.exec(QStringLiteral("PRAGMA main.application_id = 0")))
            failure = probe.lastError();
        democnn.rollback();
    } else {
        failure = democnn.lastError();
    }
    if (!failure.isValid() || primaryCode(failure) == SQLITE_BUSY)
        return;
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QString text = failure.databaseText();
    if (primaryCode(failure) == SQLITE_READONLY || primaryCode(failure) == SQLITE_CANTOPEN) {
        throw data::ReadOnlyError(
            QStringLiteral("数据库文件 %1 或其所在的文件夹 %2 是只读的，无法保存数据。"
                           "请检查文件和文件夹的权限（%3）")
                .arg(QDir::toNativeSeparators(path), folder, text));
    }
    throw data::OpenError(data::messageOf(failure));
}

void Tdbhouse::closeConnection() {
    dropStatements();
    qdjcx.clear();
    for (QSqlQueryModel* grid : {&qdw, &qxmcx, &qyg, &qdc, &qdcsp})
        grid->clear();
    democnn.close();
}

void Tdbhouse::checkSameFile() const {
    quint64 device = 0;
    quint64 inode = 0;
    // A file that is gone, or another file under the name, is not the database we have open.
    if (democnn.isOpen() && (!identify(path_, device, inode) || device != device_ ||
                             inode != inode_))
        throw data::DatabaseReplacedError();
}

bool Tdbhouse::connected() const {
    return democnn.isOpen();
}

Tdbhouse::Prepared& Tdbhouse::prepared(const QString& statement) {
    auto [it, added] = statements_.try_emplace(statement);
    if (added) {
        it->second = std::make_unique<Prepared>(democnn);
        if (!it->second->query.prepare(statement)) {
            const QString message = data::messageOf(it->second->query.lastError());
            statements_.erase(it);
            throw data::StatementError(message);
        }
    }
    if (it->second->reading)
        throw std::logic_error("a statement of the data module was run again while its rows "
                               "were being read");
    return *it->second;
}

namespace {

void execPrepared(QSqlQuery& query, const Bindings& bindings) {
    for (const auto& [name, value] : bindings)
        query.bindValue(name, value);
    if (!query.exec())
        throw data::StatementError(data::messageOf(query.lastError()));
}

} // namespace

Tdbhouse::Rows Tdbhouse::read(sql::Statement statement, const Bindings& bindings) {
    return read(sql::text(statement), bindings);
}

Tdbhouse::Rows Tdbhouse::read(const QString& statement, const Bindings& bindings) {
    checkSameFile();
    Prepared& p = prepared(statement);
    execPrepared(p.query, bindings);
    return Rows(p);
}

const QSqlQuery& Tdbhouse::execute(sql::Statement statement, const Bindings& bindings) {
    checkSameFile();
    const QString text = sql::text(statement);
    Prepared& p = prepared(text);
    execPrepared(p.query, bindings);
    return p.query;
}

long long Tdbhouse::count(sql::Statement statement, const Bindings& bindings) {
    Rows rows = read(statement, bindings);
    return rows.next() ? rows.value(QStringLiteral("expr1001")).toLongLong() : 0;
}

Tdbhouse::Rows::Rows(Prepared& prepared) : prepared_(&prepared) {
    prepared_->reading = true;
}

Tdbhouse::Rows::Rows(Rows&& other) noexcept : prepared_(std::exchange(other.prepared_, nullptr)) {}

Tdbhouse::Rows::~Rows() {
    if (!prepared_)
        return;
    prepared_->query.finish(); // lets go of the engine's read lock
    prepared_->reading = false;
}

bool Tdbhouse::Rows::next() {
    if (prepared_->query.next())
        return true;
    if (prepared_->query.lastError().isValid())
        throw data::StatementError(data::messageOf(prepared_->query.lastError()));
    return false;
}

QVariant Tdbhouse::Rows::value(const QString& column) const {
    return prepared_->query.value(column);
}

QSqlQuery& Tdbhouse::run(QSqlQuery& query, sql::Statement statement, const Bindings& bindings) {
    return run(query, sql::text(statement), bindings);
}

QSqlQuery& Tdbhouse::run(QSqlQuery& query, const QString& statement, const Bindings& bindings) {
    checkSameFile();
    query.finish();
    if (!query.prepare(statement))
        throw data::StatementError(data::messageOf(query.lastError()));
    execPrepared(query, bindings);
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
        throw data::StatementError(data::messageOf(grid.lastError()));
}

Tdbhouse::Transaction::Transaction(Tdbhouse& house) : house_(house) {
    house_.checkSameFile();
    if (!house_.democnn.transaction())
        throw data::StatementError(data::messageOf(house_.democnn.lastError()));
    open_ = true;
}

Tdbhouse::Transaction::~Transaction() {
    if (open_)
        house_.democnn.rollback();
}

void Tdbhouse::Transaction::commit() {
    if (!house_.democnn.commit())
        throw data::StatementError(data::messageOf(house_.democnn.lastError()));
    open_ = false;
}
