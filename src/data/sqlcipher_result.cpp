/*
 * Runs one statement of SqlCipherDriver and reads its rows, through either a row cache or a live
 * view of the engine's current row. prepare() compiles the SQL and records the named parameters
 * and column fields. bindValue() stores values by name, and exec() resets the statement, binds
 * every parameter, then steps once and keeps the first row. fetch() and the calls built on it pull
 * further rows through stepRow() into rows_, which a forward-only result trims to the current row
 * and the new one. readEngineRows() instead hands data::EngineRow views of the engine's row to a
 * callback without caching; every call needs a statement that prepare() compiled.
 */
#include "data/sqlcipher_result.h"

#include "data/binding_messages.h"
#include "data/engine_row.h"
#include "data/sqlcipher_driver.h"
#include "data/sqlite_api.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <algorithm>

namespace {

// The checks run in order, so a name that holds "INT" counts as integer before the float checks:
// "BIGINT" and "FLOATING POINT" both give LongLong. A null or empty declared type, as for an
// expression column, gives QString.
QMetaType typeOfDeclared(const char* declared) {
    const QByteArray decl = QByteArray(declared ? declared : "").toUpper();
    if (decl.contains("INT"))
        return QMetaType(QMetaType::LongLong);
    if (decl.contains("REAL") || decl.contains("FLOA") || decl.contains("DOUB"))
        return QMetaType(QMetaType::Double);
    if (decl.contains("BLOB"))
        return QMetaType(QMetaType::QByteArray);
    return QMetaType(QMetaType::QString);
}

// The stored value's storage class decides the type, so a column declared TEXT that holds 5 yields
// qlonglong 5. The declared type is used only for NULL.
QVariant columnValue(sqlite3_stmt* stmt, int i, QMetaType declared) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                          sqlite3_column_bytes(stmt, i));
    default:
        return QVariant(declared); // a null of the column's type
    }
}

} // namespace

namespace data {

// A row reads either the live statement (stmt_ set) or a vector of cached values, and every
// accessor chooses by stmt_.
int EngineRow::columns() const {
    return stmt_ ? sqlite3_column_count(stmt_) : static_cast<int>(values_->size());
}

// For cached values Bool counts as Integer, and any type not listed, such as QString or QDate,
// counts as Text.
EngineRow::Kind EngineRow::kind(int column) const {
    if (!stmt_) {
        const QVariant& value = (*values_)[static_cast<size_t>(column)];
        if (value.isNull())
            return Kind::Null;
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return Kind::Integer;
        case QMetaType::Double:
            return Kind::Real;
        case QMetaType::QByteArray:
            return Kind::Blob;
        default:
            return Kind::Text;
        }
    }
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

long long EngineRow::integer(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column)
                 : (*values_)[static_cast<size_t>(column)].toLongLong();
}

double EngineRow::real(int column) const {
    return stmt_ ? sqlite3_column_double(stmt_, column)
                 : (*values_)[static_cast<size_t>(column)].toDouble();
}

// The cached form is converted into utf8_ for its column, so the returned view stays valid only
// until the next bytes() call for that column. The live form points into the engine's memory for
// the current row.
QByteArrayView EngineRow::bytes(int column) const {
    if (!stmt_) {
        const QVariant& value = (*values_)[static_cast<size_t>(column)];
        QByteArray& bytes = utf8_[static_cast<size_t>(column)];
        bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                        : value.toString().toUtf8();
        return bytes;
    }
    // The pointer first, then the size: the size is that of the form just asked for.
    const void* data = sqlite3_column_blob(stmt_, column);
    return {static_cast<const char*>(data), sqlite3_column_bytes(stmt_, column)};
}

} // namespace data

SqlCipherResult::SqlCipherResult(const SqlCipherDriver* driver)
    : QSqlResult(driver), driver_(driver) {}

SqlCipherResult::~SqlCipherResult() {
    finalize();
}

// Releases the compiled statement and clears all binding and cache state; columns_ and types_ are
// left for prepare() to clear.
void SqlCipherResult::finalize() {
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    parameters_.clear();
    named_.clear();
    bound_.clear();
    boundByName_ = false;
    unknownName_.clear();
    rows_.clear();
    firstCached_ = 0;
    exhausted_ = false;
}

// With no open connection the code is SQLITE_MISUSE. The extended code becomes the error's native
// code as text.
void SqlCipherResult::setEngineError(const QString& what, QSqlError::ErrorType type) {
    sqlite3* db = driver_->connection();
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_MISUSE;
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("the database is not open");
    setLastError(QSqlError(what, message, type, QString::number(code)));
}

bool SqlCipherResult::reset(const QString& query) {
    return prepare(query) && exec();
}

bool SqlCipherResult::prepare(const QString& query) {
    finalize();
    setAt(QSql::BeforeFirstRow);
    setSelect(false);
    columns_.clear();
    types_.clear();
    sqlite3* db = driver_->connection();
    if (!db) {
        setEngineError(QStringLiteral("Unable to prepare statement"), QSqlError::ConnectionError);
        return false;
    }
    const QByteArray sql = query.toUtf8();
    const char* tail = nullptr;
    // Only the first statement of the text is compiled; what follows it, left in tail, is never
    // run.
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt_, &tail) !=
        SQLITE_OK) {
        setEngineError(QStringLiteral("Unable to prepare statement"), QSqlError::StatementError);
        // Leaves stmt_ null, so a later exec() fails and keeps this error, because lastError() is
        // already valid.
        finalize();
        return false;
    }
    const int parameterCount = sqlite3_bind_parameter_count(stmt_);
    for (int index = 1; index <= parameterCount; ++index) {
        const char* name = sqlite3_bind_parameter_name(stmt_, index);
        // Names keep their prefix, so bindValue() must be given ":id" and not "id". Nameless "?"
        // and "?NNN" parameters stay out of the map and can only be bound by position.
        if (name && name[0] != '?')
            parameters_.insert(QString::fromUtf8(name), index);
    }
    // Both vectors are indexed by parameter number minus one.
    named_.assign(static_cast<size_t>(parameterCount), QVariant());
    bound_.assign(static_cast<size_t>(parameterCount), 0);
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        QSqlField field(QString::fromUtf8(sqlite3_column_name(stmt_, i)),
                        typeOfDeclared(sqlite3_column_decltype(stmt_, i)));
        columns_.append(field);
        types_.push_back(field.metaType());
    }
    return true;
}

void SqlCipherResult::bindValue(const QString& placeholder, const QVariant& value,
                                QSql::ParamType type) {
    Q_UNUSED(type);
    boundByName_ = true;
    // A missing name yields 0, which is never a parameter number since they start at 1. Only the
    // first unknown name is kept for the error.
    const int index = parameters_.value(placeholder);
    if (index == 0) {
        if (unknownName_.isEmpty())
            unknownName_ = placeholder;
        return;
    }
    named_[static_cast<size_t>(index - 1)] = value;
    bound_[static_cast<size_t>(index - 1)] = 1;
}

void SqlCipherResult::setBindError(const QString& message) {
    setLastError(data::binding::error(message));
}

// Every parameter of the statement gets a value and every value a parameter: a mistyped name
// would otherwise store NULL unnoticed.
bool SqlCipherResult::bindAll() {
    const int count = sqlite3_bind_parameter_count(stmt_);
    // Any name bound, or any named parameter in the statement, selects the by-name path, and
    // positional values are then ignored. Example: with ":id" in the SQL, bindValue(":ID", 1)
    // records ":ID" as unknown, and the error names it before any unbound check.
    if (boundByName_ || !parameters_.isEmpty()) {
        if (!unknownName_.isEmpty()) {
            setBindError(data::binding::unknownName(unknownName_));
            return false;
        }
        for (int index = 1; index <= count; ++index) {
            const auto i = static_cast<size_t>(index - 1);
            if (!bound_[i]) {
                const char* name = sqlite3_bind_parameter_name(stmt_, index);
                // A parameter with no name is shown by its number, as "?2".
                const QString shown =
                    name ? QString::fromUtf8(name) : QStringLiteral("?%1").arg(index);
                setBindError(data::binding::unbound(shown));
                return false;
            }
            if (!bindOne(index, named_[i]))
                return false;
        }
        return true;
    }
    // Example: two placeholders and three positional values give countMismatch(2, 3).
    const QVariantList values = boundValues();
    if (values.size() != count) {
        setBindError(data::binding::countMismatch(count, values.size()));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!bindOne(i + 1, values.at(i)))
            return false;
    }
    return true;
}

// SQLITE_TRANSIENT makes the engine copy text and blobs, so the temporaries built here may die
// after the call. Types not listed bind as the UTF-8 of toString().
bool SqlCipherResult::bindOne(int index, const QVariant& v) {
    int rc = SQLITE_OK;
    if (v.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            rc = sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: // dates are stored as yyyy-MM-dd text and compare as text
            // A length of -1 makes the engine read up to the terminating NUL.
            rc = sqlite3_bind_text(
                stmt_, index,
                v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(), -1,
                SQLITE_TRANSIENT);
            break;
        case QMetaType::QDateTime:
            // Date-times are kept to the second and carry no time zone.
            rc = sqlite3_bind_text(
                stmt_, index,
                v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8().constData(),
                -1, SQLITE_TRANSIENT);
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK) {
        setEngineError(QStringLiteral("Unable to bind parameters"), QSqlError::StatementError);
        return false;
    }
    return true;
}

bool SqlCipherResult::exec() {
    // An error from prepare() is kept rather than replaced.
    if (!stmt_) {
        if (!lastError().isValid())
            setEngineError(QStringLiteral("No statement"), QSqlError::StatementError);
        return false;
    }
    rows_.clear();
    firstCached_ = 0;
    exhausted_ = false;
    rowsAffected_ = -1;
    lastInsertId_ = QVariant();
    setAt(QSql::BeforeFirstRow);
    // The reset makes the statement runnable again, and clearing the bindings sets every parameter
    // to NULL before bindAll().
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // Values bound by name serve one execution: the next one binds its own, all of them.
    const bool bound = bindAll();
    // The bound flags and the unknown name are cleared even when binding fails, so the next
    // execution must bind every name again.
    std::fill(bound_.begin(), bound_.end(), 0);
    boundByName_ = false;
    unknownName_.clear();
    if (!bound)
        return false;
    // Clearing the error first lets a false stepRow() be told apart: an error means failure, no
    // error means no rows.
    setLastError(QSqlError());
    sqlite3* db = driver_->connection();
    // Step once: a statement without rows runs to its end here and reports its errors; a
    // query's first row is kept for the first fetch.
    const bool hadRow = stepRow();
    if (!hadRow && lastError().isValid())
        return false;
    setSelect(sqlite3_column_count(stmt_) > 0);
    if (!isSelect()) {
        // Both counts come from the connection; the insert id is the last one made on it, which
        // may belong to an earlier statement.
        rowsAffected_ = sqlite3_changes(db);
        lastInsertId_ = QVariant(static_cast<qlonglong>(sqlite3_last_insert_rowid(db)));
    }
    setActive(true);
    return true;
}

bool SqlCipherResult::stepRow() {
    if (exhausted_ || !stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        std::vector<QVariant> values;
        values.reserve(types_.size());
        for (size_t i = 0; i < types_.size(); ++i)
            values.push_back(columnValue(stmt_, static_cast<int>(i), types_[i]));
        // Example: rows 0 and 1 cached with firstCached_ 0; stepping row 2 gives firstCached_ 1
        // and keeps rows 1 and 2.
        if (isForwardOnly() && rows_.size() > 1) {
            // Keep the current row and the new one only.
            firstCached_ += static_cast<int>(rows_.size()) - 1;
            rows_.erase(rows_.begin(), rows_.end() - 1);
        }
        rows_.push_back(std::move(values));
        return true;
    }
    // Once exhausted, further calls return false without stepping.
    exhausted_ = true;
    if (rc != SQLITE_DONE)
        setEngineError(QStringLiteral("Unable to fetch row"), QSqlError::StatementError);
    sqlite3_reset(stmt_); // releases locks; the cached rows stay
    return false;
}

bool SqlCipherResult::readEngineRows(const std::function<bool(const data::EngineRow&)>& visit) {
    if (!isActive() || !isSelect() || !stmt_)
        return false;
    // Only straight after exec(): the engine then stands on the first row, which exec() kept.
    if (exhausted_)
        return !lastError().isValid(); // no row at all
    // Exactly the first row must be cached and unfetched; a fetch after exec() moves at() and
    // makes this refuse.
    if (at() != QSql::BeforeFirstRow || firstCached_ != 0 || rows_.size() != 1) {
        setLastError(QSqlError(QStringLiteral("Unable to fetch row"),
                               QStringLiteral("rows were read before"), QSqlError::StatementError));
        return false;
    }
    // The copy is dropped because the view reads the engine's current row, which is still the
    // first one exec() stepped to.
    rows_.clear();
    const data::EngineRow row(stmt_);
    for (;;) {
        // Stopping by the callback sets no error; the statement is reset and no further rows are
        // read.
        if (!visit(row)) {
            detachFromResultSet();
            return false;
        }
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            continue;
        exhausted_ = true;
        // rows_ stays empty and exhausted_ is set, so later fetches find no row.
        setAt(QSql::AfterLastRow);
        const bool done = rc == SQLITE_DONE;
        if (!done)
            setEngineError(QStringLiteral("Unable to fetch row"), QSqlError::StatementError);
        sqlite3_reset(stmt_);
        return done;
    }
}

// Maps a row number of the result to its place in rows_; rows dropped or not yet read give
// nullptr.
const std::vector<QVariant>* SqlCipherResult::row(int i) const {
    const int local = i - firstCached_;
    if (local < 0 || local >= static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<size_t>(local)];
}

bool SqlCipherResult::fetch(int i) {
    if (i < 0 || !isActive() || !isSelect())
        return false;
    // Rows before firstCached_ were dropped by forward-only trimming.
    if (i < firstCached_)
        return false; // forward only: gone
    // Example: fetch(5) with rows 0 to 2 cached steps three times.
    while (i - firstCached_ >= static_cast<int>(rows_.size())) {
        if (!stepRow()) {
            setAt(QSql::AfterLastRow);
            return false;
        }
    }
    setAt(i);
    return true;
}

bool SqlCipherResult::fetchFirst() {
    return fetch(0);
}

bool SqlCipherResult::fetchNext() {
    // Before the first row at() is negative, so the next row is row 0.
    return fetch(at() < 0 ? 0 : at() + 1);
}

bool SqlCipherResult::fetchLast() {
    if (!isActive() || !isSelect())
        return false;
    // Reads to the end; a forward-only result then holds only the last row.
    while (stepRow()) {
    }
    // With no rows at all, last is -1 and the call fails.
    const int last = firstCached_ + static_cast<int>(rows_.size()) - 1;
    return last >= 0 && fetch(last);
}

QVariant SqlCipherResult::data(int field) {
    const auto* values = row(at());
    // With no current row or a field out of range the result is an untyped null.
    if (!values || field < 0 || field >= static_cast<int>(values->size()))
        return QVariant();
    return (*values)[static_cast<size_t>(field)];
}

bool SqlCipherResult::isNull(int field) {
    return data(field).isNull();
}

// The reset releases the engine's hold on the statement; the cached rows stay, but no more are
// read.
void SqlCipherResult::detachFromResultSet() {
    if (stmt_)
        sqlite3_reset(stmt_);
    exhausted_ = true;
}

QVariant SqlCipherResult::handle() const {
    return QVariant::fromValue(static_cast<void*>(stmt_));
}
