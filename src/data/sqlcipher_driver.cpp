#include "data/sqlcipher_driver.h"

#include "data/collations.h"
#include "data/exact_sum.h"
#include "data/sqlcipher_result.h"
#include "data/sqlite_api.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Cipher settings are part of the file format: every database of the program is written with
// these, and they are applied after the key on every open. Pragmas that an engine version does
// not know are ignored by it; newer engines read the file through the explicit values.
constexpr const char* kCipherSettings = "PRAGMA cipher_page_size = 4096;"
                                        "PRAGMA kdf_iter = 64000;"
                                        "PRAGMA cipher_hmac_algorithm = HMAC_SHA1;"
                                        "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;";

// A commit is the deletion of the rollback journal. In FULL mode that deletion is not flushed:
// a power cut soon after a save can bring the journal back, and the next open rolls the reported
// save back with it. EXTRA flushes the folder after the deletion as well.
constexpr const char* kDurability = "PRAGMA synchronous = EXTRA;";

// How long a statement waits for a lock that another connection holds.
constexpr int kBusyTimeoutMs = 5000;

QSqlError engineError(sqlite3* db, const QString& what, QSqlError::ErrorType type) {
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    return QSqlError(what, message, type, QString::number(code));
}

} // namespace

void SqlCipherDriver::registerDriver() {
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kName)))
        QSqlDatabase::registerSqlDriver(QLatin1String(kName),
                                        new QSqlDriverCreator<SqlCipherDriver>);
}

SqlCipherDriver::SqlCipherDriver(QObject* parent) : QSqlDriver(parent) {}

SqlCipherDriver::~SqlCipherDriver() {
    close();
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const {
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case NamedPlaceholders:
    case PositionalPlaceholders:
    case LastInsertId:
    case Unicode:
    case BLOB:
    case SimpleLocking:
    case FinishQuery:
    case LowPrecisionNumbers:
        return true;
    default:
        return false;
    }
}

bool SqlCipherDriver::open(const QString& db, const QString&, const QString& password,
                           const QString&, int, const QString& connectOptions) {
    close();
    const QStringList options = connectOptions.split(QLatin1Char(';'));
    // A file from outside is only looked at: nothing of ours is written into it.
    int flags = options.contains(QLatin1String("READONLY")) ? SQLITE_OPEN_READONLY
                                                            : SQLITE_OPEN_READWRITE;
    if (options.contains(QLatin1String("CREATE")))
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray path = db.toUtf8();
    bool ok = sqlite3_open_v2(path.constData(), &db_, flags, nullptr) == SQLITE_OK;
    // Before the first statement: a database that another program holds locked at start is
    // waited for like at every later statement.
    ok = ok && sqlite3_busy_timeout(db_, kBusyTimeoutMs) == SQLITE_OK;
    const QByteArray key = password.toUtf8();
    ok = ok && sqlite3_key(db_, key.constData(), static_cast<int>(key.size())) == SQLITE_OK;
    // Reading the schema proves the key: a wrong key, or a file that is not a database of
    // ours, fails here without anything being written to the file.
    ok = ok && sqlite3_exec(db_, kCipherSettings, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db_, kDurability, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    ok = ok && data::installExactSum(db_) == SQLITE_OK;
    ok = ok && data::registerCollations(db_) == SQLITE_OK;
    if (!ok) {
        setLastError(engineError(db_, tr("Unable to open database"), QSqlError::ConnectionError));
        sqlite3_close(db_);
        db_ = nullptr;
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::close() {
    if (!db_)
        return;
    // Statements still held by query objects keep the handle alive until they are finalised.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult* SqlCipherDriver::createResult() const {
    return new SqlCipherResult(this);
}

bool SqlCipherDriver::execSimple(const char* sql, const QString& what, QSqlError::ErrorType type) {
    if (!db_)
        return false;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        setLastError(engineError(db_, what, type));
        return false;
    }
    return true;
}

bool SqlCipherDriver::beginTransaction() {
    return execSimple("BEGIN IMMEDIATE", tr("Unable to begin transaction"),
                      QSqlError::TransactionError);
}

bool SqlCipherDriver::commitTransaction() {
    return execSimple("COMMIT", tr("Unable to commit transaction"), QSqlError::TransactionError);
}

bool SqlCipherDriver::rollbackTransaction() {
    return execSimple("ROLLBACK", tr("Unable to roll back transaction"),
                      QSqlError::TransactionError);
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const {
    QStringList names;
    if (!db_ || !(type & QSql::Tables))
        return names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

QVariant SqlCipherDriver::handle() const {
    return QVariant::fromValue(static_cast<void*>(db_));
}
