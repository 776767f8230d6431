#include "data/dbhouse.h"

#include "data/errors.h"
#include "data/pg_driver.h"
#include "data/schema.h"
#include "data/server_connection.h"
#include "data/server_errors.h"
#include "data/sqlcipher_driver.h"
#include "data/sqlite_api.h"
#include "reference/pinyin_order.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <charconv>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

struct Tdbhouse::Prepared {
    explicit Prepared(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
    QSqlQuery query;
    bool reading = false;
    // Prepared on a connection that broke while its rows were being read: the reader keeps
    // what it has; it is prepared again at its next use once the reader is gone.
    bool stale = false;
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

void Tdbhouse::forgetStatements() {
    for (auto it = statements_.begin(); it != statements_.end();) {
        if (it->second->reading) {
            it->second->stale = true;
            ++it;
        } else {
            it = statements_.erase(it);
        }
    }
}

void Tdbhouse::useDriver(const char* driver) {
    if (democnn.driverName() == QLatin1String(driver))
        return;
    closeConnection();
    democnn = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_ = newConnectionName();
    if (QLatin1String(driver) == QLatin1String(PgDriver::kName))
        PgDriver::registerDriver();
    else
        SqlCipherDriver::registerDriver();
    democnn = QSqlDatabase::addDatabase(QLatin1String(driver), connectionName_);
}

void Tdbhouse::openConnection(const QString& path, const QString& key) {
    dropStatements();
    qdjcx.clear();
    democnn.close();
    useDriver(SqlCipherDriver::kName);
    store_ = sql::Store::File;
    server_ = {};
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

void Tdbhouse::openServer(const platform::DatabaseSettings& settings) {
    dropStatements();
    qdjcx.clear();
    democnn.close();
    useDriver(PgDriver::kName);
    store_ = sql::Store::Server;
    server_ = settings;
    path_.clear();
    connectServer();
}

void Tdbhouse::connectServer() {
    data::connectToServer(democnn, server_);
    try {
        data::checkServerSchema(democnn);
        QSqlQuery session(democnn);
        for (const char* const* line = std::begin(sql::kServerSession);
             line != std::end(sql::kServerSession); ++line) {
            if (!session.exec(QString::fromUtf8(*line)))
                throw data::OpenError(data::messageOf(session.lastError()));
        }
    } catch (...) {
        democnn.close();
        throw;
    }
}

void Tdbhouse::ensureConnected() {
    if (store_ != sql::Store::Server || democnn.isOpen() || inTransaction_)
        return;
    // The statements and grids of the broken connection are gone with it, but for those a
    // reader still holds.
    forgetStatements();
    qdjcx.clear();
    try {
        connectServer();
    } catch (const data::OpenError& e) {
        throw data::ConnectionLostError(
            QStringLiteral("与数据库服务器的连接已中断，重新连接也没有成功：%1").arg(e.message()));
    }
}

void Tdbhouse::fail(const QSqlError& error) {
    if (store_ == sql::Store::Server) {
        if (data::isConnectionLost(error)) {
            democnn.close();
            throw data::ConnectionLostError(
                QStringLiteral("与数据库服务器的连接中断了，这一步没有完成。"
                               "下一步操作时程序会重新连接。（%1）")
                    .arg(data::messageOf(error)));
        }
        if (data::isRetryable(error) || data::isUniqueViolation(error))
            throw data::ConflictError(data::messageOf(error));
    }
    throw data::StatementError(data::messageOf(error));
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
    if (store_ == sql::Store::File && democnn.isOpen() &&
        (!identify(path_, device, inode) || device != device_ || inode != inode_))
        throw data::DatabaseReplacedError();
}

bool Tdbhouse::connected() const {
    return democnn.isOpen();
}

Tdbhouse::Prepared& Tdbhouse::prepared(const QString& statement) {
    auto [it, added] = statements_.try_emplace(statement);
    if (!added && it->second->stale && !it->second->reading)
        added = true; // replaced by one prepared on this connection
    if (added) {
        it->second = std::make_unique<Prepared>(democnn);
        if (!it->second->query.prepare(statement)) {
            const QSqlError error = it->second->query.lastError();
            statements_.erase(it);
            fail(error);
        }
    }
    if (it->second->reading)
        throw std::logic_error("a statement of the data module was run again while its rows "
                               "were being read");
    return *it->second;
}

namespace {

bool execPrepared(QSqlQuery& query, const Bindings& bindings) {
    for (const auto& [name, value] : bindings)
        query.bindValue(name, value);
    return query.exec();
}

} // namespace

QString Tdbhouse::textOf(sql::Statement statement) const {
    return sql::text(statement, store_);
}

Bindings Tdbhouse::withSortKey(sql::Statement statement, const Bindings& bindings) const {
    const sql::SortKeyParameter key = sql::sortKeyParameter(statement, store_);
    if (!key.key)
        return bindings;
    Bindings all = bindings;
    for (const auto& [name, value] : bindings) {
        if (name == QLatin1String(key.of)) {
            all.emplace_back(QString::fromLatin1(key.key),
                             QByteArray::fromStdString(
                                 reference::pinyinSortKey(value.toString().toStdString())));
        }
    }
    return all;
}

Tdbhouse::Rows Tdbhouse::read(sql::Statement statement, const Bindings& bindings) {
    return read(textOf(statement), withSortKey(statement, bindings));
}

Tdbhouse::Rows Tdbhouse::read(const QString& statement, const Bindings& bindings) {
    checkSameFile();
    ensureConnected();
    Prepared* p = &prepared(statement);
    if (!execPrepared(p->query, bindings)) {
        const QSqlError error = p->query.lastError();
        // A read cut off with its connection is read again once on a new one, unless a
        // transaction was under way (it is gone).
        if (store_ != sql::Store::Server || inTransaction_ || !data::isConnectionLost(error))
            fail(error);
        democnn.close();
        ensureConnected();
        p = &prepared(statement);
        if (!execPrepared(p->query, bindings))
            fail(p->query.lastError());
    }
    return Rows(*p);
}

const QSqlQuery& Tdbhouse::execute(sql::Statement statement, const Bindings& bindings) {
    checkSameFile();
    ensureConnected();
    Prepared& p = prepared(textOf(statement));
    const Bindings bound = withSortKey(statement, bindings);
    // On the server a statement outside a transaction is a transaction of its own: one that
    // another seat's got in the way of (a serialization failure, a deadlock) did nothing and is
    // run again, as transact() runs a body again.
    for (int attempt = 1; !execPrepared(p.query, bound); ++attempt) {
        const QSqlError error = p.query.lastError();
        if (store_ != sql::Store::Server || inTransaction_ || !data::isRetryable(error))
            fail(error);
        if (attempt >= kTransactionAttempts)
            throw conflictAfterAttempts(data::messageOf(error));
        pauseAfterConflict(attempt);
    }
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
    return run(query, textOf(statement), withSortKey(statement, bindings));
}

QSqlQuery& Tdbhouse::run(QSqlQuery& query, const QString& statement, const Bindings& bindings) {
    checkSameFile();
    ensureConnected();
    query.finish();
    if (!query.prepare(statement))
        fail(query.lastError());
    if (!execPrepared(query, bindings))
        fail(query.lastError());
    return query;
}

void Tdbhouse::show(QSqlQueryModel& grid, sql::Statement statement, const Bindings& bindings) {
    show(grid, textOf(statement), withSortKey(statement, bindings));
}

void Tdbhouse::show(QSqlQueryModel& grid, const QString& statement, const Bindings& bindings) {
    ensureConnected();
    QSqlQuery query(democnn);
    run(query, statement, bindings);
    grid.setQuery(std::move(query));
    if (grid.lastError().isValid())
        throw data::StatementError(data::messageOf(grid.lastError()));
}

Tdbhouse::Transaction::Transaction(Tdbhouse& house) : house_(house) {
    house_.checkSameFile();
    house_.ensureConnected();
    if (!house_.democnn.transaction())
        house_.fail(house_.democnn.lastError());
    open_ = true;
    house_.inTransaction_ = true;
}

Tdbhouse::Transaction::~Transaction() {
    if (!open_)
        return;
    house_.inTransaction_ = false;
    house_.democnn.rollback();
}

void Tdbhouse::Transaction::commit() {
    house_.inTransaction_ = false;
    if (!house_.democnn.commit()) {
        open_ = false;
        const QSqlError error = house_.democnn.lastError();
        if (house_.store_ == sql::Store::Server && data::isConnectionLost(error)) {
            // The server may or may not have taken the commit before the connection broke.
            house_.democnn.close();
            throw data::ConnectionLostError(
                QStringLiteral("与数据库服务器的连接在提交时中断了，无法确定这一步是否已经完成。"
                               "请在连接恢复后查询核对。（%1）")
                    .arg(data::messageOf(error)));
        }
        house_.democnn.rollback();
        house_.fail(error);
    }
    open_ = false;
}

void Tdbhouse::transact(const std::function<void()>& body) {
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction transaction(*this);
            body();
            transaction.commit();
            return;
        } catch (const data::ConflictError& e) {
            if (attempt >= kTransactionAttempts)
                throw conflictAfterAttempts(e.message());
        }
        pauseAfterConflict(attempt);
    }
}

data::ConflictError Tdbhouse::conflictAfterAttempts(const QString& reason) {
    return data::ConflictError(
        QStringLiteral("其他收款台正在修改同样的数据，试了 %1 次仍未完成，请稍后再试。（%2）")
            .arg(kTransactionAttempts)
            .arg(reason));
}

void Tdbhouse::pauseAfterConflict(int attempt) {
    // Seats that collided wait different times before they try again.
    QThread::msleep(
        static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, 20) * attempt));
}

QStringList Tdbhouse::copyColumns(sql::Statement statement) {
    const QString text = sql::text(statement);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'), open);
    QStringList columns = text.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    for (QString& column : columns)
        column = column.trimmed();
    return columns;
}

namespace {

// A value in the text form of COPY: null as \N, the escapes of backslash, tab and line ends,
// figures as the shortest text that reads back as them.
void appendCopyValue(QByteArray& line, const QVariant& value) {
    if (value.isNull()) {
        line += "\\N";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Double: {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toDouble()).ptr;
        line.append(digits, end - digits);
        return;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        line += QByteArray::number(value.toLongLong());
        return;
    default:
        break;
    }
    for (const char c : value.toString().toUtf8()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

} // namespace

void Tdbhouse::copyRows(sql::Statement statement, const NextRow& next) {
    if (store_ != sql::Store::Server)
        throw std::logic_error("rows are copied into a server's table only");
    ensureConnected();
    auto* driver = qobject_cast<PgDriver*>(democnn.driver());
    if (!driver)
        throw std::logic_error("the server's connection is not of the server driver");
    const int columns = static_cast<int>(copyColumns(statement).size());
    if (!driver->beginCopy(sql::text(statement)))
        fail(driver->lastError());
    std::vector<QVariant> values(static_cast<size_t>(columns));
    QByteArray lines;
    bool ok = true;
    while (ok && next(values)) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                lines += '\t';
            appendCopyValue(lines, values[static_cast<size_t>(c)]);
        }
        lines += '\n';
        if (lines.size() > (1 << 20)) {
            ok = driver->copyLines(lines);
            lines.clear();
        }
    }
    if (ok && !lines.isEmpty())
        ok = driver->copyLines(lines);
    // The COPY is ended whatever happened, so that the connection can be used again.
    const bool ended = driver->endCopy();
    if (!ok || !ended)
        fail(driver->lastError());
}
