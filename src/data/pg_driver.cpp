/*
 * Implements a Qt SQL driver on top of libpq. open turns the connection settings and the
 * semicolon-separated connect options into libpq keyword/value pairs, drives a non-blocking
 * connect under one deadline, and turns a failure into a QSqlError whose code comes from a
 * SQLSTATE and whose text explains the reason. Results are PgResult objects; one that is still
 * streaming rows is held in streaming_, and settle hands it its rows before any other statement is
 * sent. Released prepared statements are queued and deallocated together once the connection is
 * idle outside a transaction, and only for the connection that prepared them.
 */
#include "data/pg_driver.h"

#include "data/pg_result.h"
#include "data/server_errors.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <chrono>
#include <libpq-fe.h>
#include <poll.h>

namespace {

// The connect options a setting may give; each goes to libpq as a keyword of its own.
constexpr const char* kOptionKeywords[] = {"sslmode",  "service",          "sslrootcert",
                                           "passfile", "application_name", "connect_timeout"};

// Replaced by a connect_timeout option; the same number goes to libpq and bounds the whole poll
// loop in open.
constexpr int kDefaultConnectTimeoutSeconds = 5;

// A pulled cable or a machine gone is noticed within about half a minute rather than after the
// system's retransmission timeout of many minutes: keepalives when idle, and a limit on how
// long sent data may stay unacknowledged. Unix sockets ignore them.
constexpr std::pair<const char*, const char*> kFixedKeywords[] = {
    {"keepalives", "1"},       {"keepalives_idle", "30"},     {"keepalives_interval", "10"},
    {"keepalives_count", "3"}, {"tcp_user_timeout", "30000"}, {"client_encoding", "UTF8"},
};

// Installed once a connection succeeds, so server notices are dropped instead of going to libpq's
// default processor, which prints them to stderr.
void ignoreNotice(void*, const char*) {}

// Folds libpq's multi-line messages into one line: each run of whitespace, newlines included,
// becomes one space and the ends are trimmed, so "a\n  b\n" becomes "a b".
QString collapsed(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// One row of kConnectFailures: the SQLSTATE reported, the explanation put before the reason, and
// patterns matched case-insensitively against that reason.
struct ConnectFailure {
    const char* state;
    const char* explanation;
    std::initializer_list<const char*> patterns; // any of them, in the server's or libpq's words
};

// How a failed connection is told, from the reason libpq gives: in English or in the Chinese
// of libpq's and the server's own translations. The reason is shown after it in any case.
constexpr const char* kNoPasswordGiven =
    "服务器要求密码，但没有提供（设置里没有密码，密码文件里也没有）";

// Searched in order and the first entry with a matching pattern wins, so a reason containing both
// "pg_hba.conf" and "no encryption" gets the encryption explanation.
const ConnectFailure kConnectFailures[] = {
    {"28P01", "用户名或密码不对", {"password authentication failed", "Password 认证失败"}},
    {"28P01", kNoPasswordGiven, {"no password supplied", "没有提供口令", "没有提供密码"}},
    {"3D000", "服务器上没有这个数据库", {"database \"", "数据库 \""}},
    {"28000", "服务器上没有这个数据库用户", {"role \"", "角色 \""}},
    {"28000", "服务器要求加密连接（TLS），请在设置中打开加密", {"no encryption", "未加密"}},
    {"28000", "服务器不允许这台电脑用这个用户连接这个数据库", {"pg_hba.conf"}},
    {"08001",
     "服务器不接受加密连接（TLS），而设置要求加密",
     {"server does not support SSL", "服务器不支持 SSL"}},
    {"08001", "服务器证书校验失败", {"certificate", "证书"}},
    {"53300",
     "数据库服务器的连接数已满，请先关闭其他电脑上不用的程序",
     {"too many clients", "remaining connection slots", "太多", "连接槽"}},
    {"57P03",
     "数据库服务器正在启动或关闭，暂时不接受连接，请稍后再试",
     {"starting up", "shutting down", "正在启动", "正在关闭"}},
    {"08001",
     "找不到这台服务器（主机名无法解析）",
     {"could not translate host name", "Name or service not known", "无法解释主机名"}},
    {"08001",
     "服务器上没有运行数据库，连接被拒绝",
     {"Connection refused", "拒绝连接", "No such file or directory", "没有那个文件或目录"}},
};

// The first two patterns of a kind need more than one word: "database \"x\" does not exist".
bool matches(const QString& reason, const char* pattern) {
    // Pattern ending in a double quote, such as `role "`, also needs a "does not exist" wording,
    // so `role "x" is not permitted to log in` does not match here and falls through to later
    // entries.
    const QString p = QString::fromUtf8(pattern);
    if (!reason.contains(p, Qt::CaseInsensitive))
        return false;
    if (p.endsWith(QLatin1Char('"')))
        return reason.contains(QLatin1String("does not exist")) ||
               reason.contains(QStringLiteral("不存在"));
    return true;
}

} // namespace

// A second call finds kName already registered and does nothing, so calling it on every start is
// harmless.
void PgDriver::registerDriver() {
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kName)))
        QSqlDatabase::registerSqlDriver(QLatin1String(kName), new QSqlDriverCreator<PgDriver>);
}

PgDriver::PgDriver(QObject* parent) : QSqlDriver(parent) {}

// Closing here also hands a still-streaming result its rows before the connection is finished.
PgDriver::~PgDriver() {
    close();
}

// Features not listed report false, so Qt does not use them with this driver.
bool PgDriver::hasFeature(DriverFeature feature) const {
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case NamedPlaceholders:
    case LastInsertId:
    case QuerySize:
    case Unicode:
    case BLOB:
    case FinishQuery:
        return true;
    default:
        return false;
    }
}

bool PgDriver::open(const QString& db, const QString& user, const QString& password,
                    const QString& host, int port, const QString& connectOptions) {
    // Reopening first drops the old connection, any streaming result and any queued releases.
    close();
    // Used only in messages; an empty host or a port of 0 or less is shown with the default
    // wording instead.
    const QString where =
        QStringLiteral("%1:%2").arg(host.isEmpty() ? QStringLiteral("默认服务器") : host,
                                    port > 0 ? QString::number(port) : QStringLiteral("默认端口"));
    // Each failure path returns through this, so open yields false with lastError set to a
    // ConnectionError whose code comes from `state` and with the open error flag set.
    auto fail = [&](const QString& state, const QString& message, const QString& reason) {
        QString text = message;
        if (!reason.isEmpty())
            text += QStringLiteral("（") + reason + QStringLiteral("）");
        // Whatever a reason quotes, never the password.
        QString shownReason = reason;
        // Shorter passwords are not masked, so a one-letter password does not turn that letter in
        // every word of the message into asterisks.
        if (password.size() >= 4) {
            text.replace(password, QStringLiteral("***"));
            shownReason.replace(password, QStringLiteral("***"));
        }
        setLastError(
            QSqlError(text, shownReason, QSqlError::ConnectionError, data::serverErrorCode(state)));
        setOpenError(true);
        return false;
    };

    // The pairs own their bytes; keys and values below point into them, so params must not change
    // after those pointers are taken.
    std::vector<std::pair<QByteArray, QByteArray>> params;
    auto add = [&](const char* key, const QString& value) {
        params.emplace_back(QByteArray(key), value.toUtf8());
    };
    int timeoutSeconds = kDefaultConnectTimeoutSeconds;
    // For example, "sslmode=require; application_name=desk" adds two pairs; a key that is not in
    // kOptionKeywords, or an item with no '=', refuses the whole open.
    for (const QString& item : connectOptions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = item.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        const char* known = nullptr;
        for (const char* k : kOptionKeywords) {
            if (key == QLatin1String(k))
                known = k;
        }
        // Skips items made only of whitespace, as in "sslmode=require; ;".
        if (key.isEmpty() && eq < 0 && item.trimmed().isEmpty())
            continue;
        if (!known || eq < 0)
            return fail(QStringLiteral("08001"),
                        QStringLiteral("连接选项“%1”不认识；可用的选项是 sslmode、sslrootcert、"
                                       "connect_timeout、application_name、service 和 passfile，"
                                       "写成 名称=值，用分号分开")
                            .arg(item.trimmed()),
                        QString());
        // The timeout is held back and added once after the loop, so a given value replaces the
        // default rather than appearing twice; "0", "-3" and "5s" are refused.
        if (key == QLatin1String("connect_timeout")) {
            bool ok = false;
            timeoutSeconds = value.toInt(&ok);
            if (!ok || timeoutSeconds <= 0)
                return fail(
                    QStringLiteral("08001"),
                    QStringLiteral("连接选项 connect_timeout 应为正整数（秒）：%1").arg(value),
                    QString());
            continue;
        }
        add(known, value);
    }
    add("connect_timeout", QString::number(timeoutSeconds));
    // Empty settings and a port of 0 or less are left out, so libpq falls back to its own
    // defaults, environment or service file.
    if (!db.isEmpty())
        add("dbname", db);
    if (!user.isEmpty())
        add("user", user);
    if (!password.isEmpty())
        add("password", password);
    if (!host.isEmpty())
        add("host", host);
    if (port > 0)
        add("port", QString::number(port));
    // An application_name from the options wins; the default name is added only when none was
    // given.
    bool named = false;
    for (const auto& [key, value] : params)
        named = named || key == "application_name";
    if (!named)
        add("application_name", QStringLiteral("piaoju"));
    // The options cannot name these keywords, so each of them appears exactly once.
    for (const auto& [key, value] : kFixedKeywords)
        params.emplace_back(QByteArray(key), QByteArray(value));

    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : params) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    // libpq reads both arrays up to a null pointer.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // Driven here rather than by PQconnectdbParams, so that the whole connection, however
    // many addresses a name has, takes no longer than the timeout.
    PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 0);
    // A null connection only happens when libpq cannot allocate one.
    if (!conn)
        return fail(QStringLiteral("08001"),
                    QStringLiteral("无法连接数据库服务器 %1：内存不足").arg(where), QString());
    bool timedOut = false;
    // A status of CONNECTION_BAD straight after the start means libpq refused the parameters; the
    // loop is skipped and the reason is read below.
    if (PQstatus(conn) != CONNECTION_BAD) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
        // Starting as WRITING makes the first wait be for a writable socket, which is where
        // libpq's connect begins.
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
            // Recomputed on every turn, so all the waits together stay within one deadline however
            // many addresses are tried.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            pollfd wait{PQsocket(conn),
                        static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            const int ready = ::poll(&wait, 1, static_cast<int>(left));
            // An interrupted wait is retried with the time that is left; any other poll error
            // falls through to PQconnectPoll, which then decides the state.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                timedOut = true;
                break;
            }
            state = PQconnectPoll(conn);
        }
    }
    // The message and the password flag are read before PQfinish, because both live in the
    // connection object.
    if (timedOut || PQstatus(conn) != CONNECTION_OK) {
        const QString reason = collapsed(QString::fromUtf8(PQerrorMessage(conn)));
        const bool needsPassword = PQconnectionNeedsPassword(conn) != 0;
        PQfinish(conn);
        const QString prefix = QStringLiteral("无法连接数据库服务器 %1：").arg(where);
        if (timedOut)
            return fail(QStringLiteral("08001"),
                        prefix + QStringLiteral("%1 秒内没有回应（连接超时）").arg(timeoutSeconds),
                        reason);
        // Checked before the pattern table, since libpq's flag does not depend on how the message
        // is worded.
        if (needsPassword)
            return fail(QStringLiteral("28P01"), prefix + QString::fromUtf8(kNoPasswordGiven),
                        reason);
        for (const ConnectFailure& f : kConnectFailures) {
            for (const char* pattern : f.patterns) {
                if (matches(reason, pattern))
                    return fail(QString::fromLatin1(f.state),
                                prefix + QString::fromUtf8(f.explanation), reason);
            }
        }
        // No pattern matched: the prefix without its trailing full-width colon, followed by the
        // reason.
        return fail(QStringLiteral("08001"), prefix.chopped(1), reason);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    conn_ = conn;
    // Prepared statements belong to one session; releaseStatement ignores names whose generation
    // is not this one.
    ++generation_;
    releases_.clear();
    setOpen(true);
    setOpenError(false);
    return true;
}

// streaming_ is cleared before spill is called on the result; execSimple, beginCopy and tables
// call this before sending anything, since libpq takes a new query only after the previous result
// is finished.
void PgDriver::settle() const {
    if (PgResult* result = streaming_) {
        streaming_ = nullptr;
        result->spill();
    }
}

void PgDriver::close() {
    settle();
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    releases_.clear();
    setOpen(false);
    setOpenError(false);
}

bool PgDriver::isOpen() const {
    // Also asks libpq, so a connection that libpq has marked as bad reports closed even though
    // setOpen(true) was left in place.
    return conn_ && PQstatus(conn_) == CONNECTION_OK && QSqlDriver::isOpen();
}

QSqlResult* PgDriver::createResult() const {
    return new PgResult(this);
}

QByteArray PgDriver::newStatementName() const {
    // Gives "piaoju_1", "piaoju_2" and so on; the counter is not reset by open, so names are not
    // reused after a reconnect.
    return "piaoju_" + QByteArray::number(++statementSerial_);
}

void PgDriver::releaseStatement(const QByteArray& name, quint64 generation) const {
    // A name from an earlier connection, or sent over a broken one, is dropped rather than queued.
    if (!conn_ || generation != generation_ || PQstatus(conn_) != CONNECTION_OK)
        return;
    releases_.push_back(name);
    flushReleases();
}

void PgDriver::flushReleases() const {
    // Not while a result's rows are still coming: that would read them all ahead.
    if (releases_.empty() || !conn_ || streaming_)
        return;
    // Inside a transaction the names stay queued; execSimple and endCopy flush again after their
    // statements.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return;
    // Two queued names give "DEALLOCATE piaoju_3;DEALLOCATE piaoju_7;" in one round trip; the
    // queue is emptied first and the result is ignored, so a failure is not retried.
    QByteArray sql;
    for (const QByteArray& name : releases_)
        sql += "DEALLOCATE " + name + ";";
    releases_.clear();
    PQclear(PQexec(conn_, sql.constData()));
}

QSqlError PgDriver::errorOf(const pg_result* result, const QString& what,
                            QSqlError::ErrorType type) const {
    QString state;
    QString text;
    // The message is the primary text, with the detail appended when there is one.
    if (result) {
        state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        const QString detail =
            QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
        if (!detail.isEmpty())
            text += QLatin1Char(' ') + detail;
    }
    // With no result text, libpq's connection message is used instead, or a fixed text when there
    // is no connection.
    if (text.isEmpty())
        text = collapsed(
            QString::fromUtf8(conn_ ? PQerrorMessage(conn_) : "the connection is closed"));
    // A broken connection without a state is given 08006; any other missing state becomes XX000.
    const bool broken = !conn_ || PQstatus(conn_) == CONNECTION_BAD;
    if (broken && state.isEmpty())
        state = QStringLiteral("08006"); // connection failure
    if (state.isEmpty())
        state = QStringLiteral("XX000"); // internal error: none given
    // Connection classes (08), the server shutdown codes 57P01 and 57P02, and a broken connection
    // all override the caller's type with ConnectionError.
    if (broken || state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02"))
        type = QSqlError::ConnectionError;
    return QSqlError(what, text, type, data::serverErrorCode(state));
}

bool PgDriver::execSimple(const char* sql, const char* expectedStatus, const QString& what) {
    if (!conn_) {
        setLastError(errorOf(nullptr, what, QSqlError::TransactionError));
        return false;
    }
    settle();
    PGresult* result = PQexec(conn_, sql);
    noteStatement();
    // Only PGRES_COMMAND_OK counts; a null result from PQexec gives a fatal status and so fails.
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        setLastError(errorOf(result, what, QSqlError::TransactionError));
    } else if (qstrcmp(PQcmdStatus(result), expectedStatus) != 0) {
        // COMMIT of a transaction in which a statement failed rolls it back and says so only
        // by its status: that is a failure, never a save.
        setLastError(QSqlError(what,
                               QStringLiteral("the transaction was rolled back (%1)")
                                   .arg(QString::fromLatin1(PQcmdStatus(result))),
                               QSqlError::TransactionError,
                               data::serverErrorCode(QStringLiteral("25P02"))));
        ok = false;
    }
    PQclear(result);
    // After a COMMIT or ROLLBACK the connection is idle again, so the queued DEALLOCATEs go out
    // here.
    flushReleases();
    return ok;
}

// On success the connection stays in COPY IN; the caller must send copyLines and then endCopy
// before any other statement, which is why nothing is flushed here.
bool PgDriver::beginCopy(const QString& statement) {
    const QString what = QStringLiteral("Unable to copy rows");
    if (!conn_) {
        setLastError(errorOf(nullptr, what, QSqlError::StatementError));
        return false;
    }
    settle();
    PGresult* result = PQexec(conn_, statement.toUtf8().constData());
    noteStatement();
    const bool ok = PQresultStatus(result) == PGRES_COPY_IN;
    if (!ok)
        setLastError(errorOf(result, what, QSqlError::StatementError));
    PQclear(result);
    return ok;
}

bool PgDriver::copyLines(const QByteArray& lines) {
    // PQputCopyData reports success with 1; any other value fails, with the text taken from the
    // connection's message.
    if (!conn_ || PQputCopyData(conn_, lines.constData(), static_cast<int>(lines.size())) != 1) {
        setLastError(
            errorOf(nullptr, QStringLiteral("Unable to copy rows"), QSqlError::StatementError));
        return false;
    }
    return true;
}

bool PgDriver::endCopy() {
    const QString what = QStringLiteral("Unable to copy rows");
    if (!conn_ || PQputCopyEnd(conn_, nullptr) != 1) {
        setLastError(errorOf(nullptr, what, QSqlError::StatementError));
        return false;
    }
    bool ok = true;
    // Every result is drained until null so the connection returns to idle; only the first error
    // is kept.
    while (PGresult* result = PQgetResult(conn_)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            if (ok)
                setLastError(errorOf(result, what, QSqlError::StatementError));
            ok = false;
        }
        PQclear(result);
    }
    flushReleases();
    return ok;
}

bool PgDriver::beginTransaction() {
    return execSimple("BEGIN", "BEGIN", tr("Unable to begin transaction"));
}

bool PgDriver::commitTransaction() {
    return execSimple("COMMIT", "COMMIT", tr("Unable to commit transaction"));
}

bool PgDriver::rollbackTransaction() {
    return execSimple("ROLLBACK", "ROLLBACK", tr("Unable to roll back transaction"));
}

QStringList PgDriver::tables(QSql::TableType type) const {
    QStringList names;
    QByteArray kinds;
    // Letters of pg_class.relkind: r and p for ordinary and partitioned tables, v and m for views
    // and materialized views; the query keeps rows whose letter occurs in this string.
    if (type & QSql::Tables)
        kinds += "rp";
    if (type & QSql::Views)
        kinds += "vm";
    // No connection, or a type asking for neither tables nor views, gives an empty list.
    if (!conn_ || kinds.isEmpty())
        return names;
    settle();
    const char* values[] = {kinds.constData()};
    PGresult* result = PQexecParams(conn_,
                                    "SELECT c.relname FROM pg_catalog.pg_class c "
                                    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE n.nspname = current_schema() "
                                    "AND strpos($1, c.relkind::text) > 0 ORDER BY 1",
                                    1, nullptr, values, nullptr, nullptr, 0);
    noteStatement();
    // A failed catalog query also gives an empty list and sets no error.
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(result); ++row)
            names << QString::fromUtf8(PQgetvalue(result, row, 0));
    }
    PQclear(result);
    return names;
}

// The PGconn pointer as void*; it is null when the driver is closed.
QVariant PgDriver::handle() const {
    return QVariant::fromValue(static_cast<void*>(conn_));
}
