#pragma once

#include <QByteArray>
#include <QSqlDriver>
#include <QSqlError>
#include <vector>

struct pg_conn;
struct pg_result;
class PgResult;

// A Qt SQL driver over libpq: a PostgreSQL server reached through QSqlDatabase and QSqlQuery
// with ":name" parameters, as our file store's driver takes them. Every value goes to the
// server as a parameter of a statement prepared there ($1..$n), never inside the SQL text.
//
// open(): the database name, user, password (sent only when not empty; otherwise libpq's
// password file or service file may give one), host (a socket folder or a host name) and port,
// and from the connect options "key=value;key=value" only sslmode, sslrootcert,
// connect_timeout, application_name, service and passfile; anything else is refused. A
// connection that is not made within connect_timeout seconds (5 unless given) is given up.
// A failure is said in Chinese with the server's or the network's reason; the password never
// appears in it. Errors carry the server's SQLSTATE as native code ("SQLSTATE 23505", see
// data/server_errors.h); a broken connection is a ConnectionError and isOpen() then says false,
// so that the caller can open again. Statements prepared before are prepared again on the new
// connection at their next execution.
class PgDriver final : public QSqlDriver {
    Q_OBJECT
public:
    // The name under which the driver is registered with QSqlDatabase.
    static constexpr auto kName = "PIAOJU_PGSQL";
    static void registerDriver();

    explicit PgDriver(QObject* parent = nullptr);
    ~PgDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host,
              int port, const QString& connectOptions) override;
    void close() override;
    bool isOpen() const override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QVariant handle() const override;

    // For PgResult.
    pg_conn* connection() const { return conn_; }
    // Changes at every connection made: a statement prepared on an earlier one is gone.
    quint64 generation() const { return generation_; }
    QByteArray newStatementName() const;
    // A prepared statement no longer used: deallocated on the server when no transaction is
    // open (a failed deallocation must not end the caller's transaction) and no answer is still
    // coming, else at the next such moment (the end of a transaction, a later release).
    void releaseStatement(const QByteArray& name, quint64 generation) const;
    // Counts the statements run, so that a result can tell whether it was the last one.
    quint64 noteStatement() const { return ++statements_; }
    quint64 statementsRun() const { return statements_; }
    // The result whose rows the connection is still delivering, one at a time: before anything
    // else is sent, the rest of its rows are read into that result (settle()).
    void setStreaming(PgResult* result) const { streaming_ = result; }
    void streamEnded(const PgResult* result) const {
        if (streaming_ == result)
            streaming_ = nullptr;
    }
    void settle() const;
    // The error of a failed result (null: of the connection), with the server's SQLSTATE.
    QSqlError errorOf(const pg_result* result, const QString& what,
                      QSqlError::ErrorType type) const;

    // Many rows at once (COPY ... FROM STDIN): begin with the COPY statement, hand over lines
    // of the text format (copyLine: fields split by tabs, "\\N" for null, a line ending in
    // "\n"), end with endCopy, which says whether the server took them all. Each returns false
    // with lastError() set on a failure; after a failed begin or line, endCopy ends the COPY
    // and reports the failure.
    bool beginCopy(const QString& statement);
    bool copyLines(const QByteArray& lines);
    bool endCopy();

private:
    bool execSimple(const char* sql, const char* expectedStatus, const QString& what);
    void flushReleases() const;

    pg_conn* conn_ = nullptr;
    quint64 generation_ = 0;
    mutable quint64 statementSerial_ = 0;
    mutable quint64 statements_ = 0;
    mutable std::vector<QByteArray> releases_;
    mutable PgResult* streaming_ = nullptr;
};
