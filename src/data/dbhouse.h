#pragma once

#include "data/paged_query_model.h"
#include "data/statements.h"
#include "platform/global.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace data {
class ConflictError;
}

// One named parameter: the name as the statement writes it (":py") and its value.
using Binding = std::pair<QString, QVariant>;
using Bindings = std::vector<Binding>;

// The data module: the one connection to the database, the statements run on it and the grid
// models. Each statement has a prepared query of its own, made on first use, so that callers
// can nest: a count run while the rows of another statement are being read leaves that read
// alone. Grid queries are models, so that the grids bound to them show what they last opened.
class Tdbhouse : public QObject {
    Q_OBJECT
    struct Prepared;

public:
    explicit Tdbhouse(QObject* parent = nullptr);
    ~Tdbhouse() override;

    // Closes the connection and opens the database file at `path` with `key`, then brings
    // an older database of ours to the current schema. Throws data::ReadOnlyError (with a
    // message for the user) when the file or its folder cannot be written, data::OpenError
    // when the file is missing, the key is wrong or the file is not a database of ours.
    void openConnection(const QString& path, const QString& key);
    // Closes the connection and connects to the PostgreSQL server that `settings` name (a
    // connection that fails says why in Chinese within a few seconds), then checks that the
    // database holds the program's tables. The seat's print staging is a table of its own
    // connection, and every transaction is serializable, retried by transact(). Throws
    // data::OpenError.
    void openServer(const platform::DatabaseSettings& settings);
    // Which store is open: the database file or a server.
    sql::Store store() const { return store_; }
    bool connected() const;
    // Lets go of the database file: the statements, the grids' rows and the connection. The
    // grids stay empty until they are shown again.
    void closeConnection();

    // The rows of a query statement, read forward. The statement is being read until the
    // object is destroyed; running it again meanwhile is a programming error (std::logic_error).
    class Rows {
    public:
        Rows(Rows&& other) noexcept;
        Rows& operator=(Rows&&) = delete;
        ~Rows();
        bool next();
        QVariant value(const QString& column) const;

    private:
        friend class Tdbhouse;
        explicit Rows(Prepared& prepared);
        Prepared* prepared_;
    };

    // Runs a query statement of the catalogue, or one put together from its lines.
    // Throws data::StatementError.
    Rows read(sql::Statement statement, const Bindings& bindings = {});
    Rows read(const QString& statement, const Bindings& bindings = {});
    // Runs a statement that changes data; the query tells lastInsertId and numRowsAffected.
    // Throws data::StatementError.
    const QSqlQuery& execute(sql::Statement statement, const Bindings& bindings = {});
    // Runs a "count(*) as expr1001" statement and returns the count.
    long long count(sql::Statement statement, const Bindings& bindings = {});

    // Prepares `statement` on a query of the caller's, binds the parameters and executes it.
    // Throws data::StatementError.
    QSqlQuery& run(QSqlQuery& query, sql::Statement statement, const Bindings& bindings = {});
    QSqlQuery& run(QSqlQuery& query, const QString& statement, const Bindings& bindings = {});

    // Runs a query statement and makes `grid` show its rows. Throws data::StatementError.
    void show(QSqlQueryModel& grid, sql::Statement statement, const Bindings& bindings = {});
    void show(QSqlQueryModel& grid, const QString& statement, const Bindings& bindings = {});

    // Several statements that stand or fall together. Rolled back unless committed.
    class Transaction {
    public:
        explicit Transaction(Tdbhouse& house);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Tdbhouse& house_;
        bool open_ = false;
    };

    // Runs `body` as one transaction: on the server, a transaction that another seat's got in
    // the way of (a serialization failure, a deadlock, a key taken meanwhile) is rolled back
    // and run again from the start, a few times, before data::ConflictError says so. `body`
    // must do nothing but statements and computing from their answers, so that running it
    // again is running it once. Throws what the body throws, data::StatementError,
    // data::ConnectionLostError.
    void transact(const std::function<void()>& body);
    // Many rows into one table of the server at once (its COPY), inside the caller's
    // transaction: `statement` is a COPY of the catalogue, which names its columns; `next` fills
    // the values of the next row in that order and says false when there is none. Throws
    // data::StatementError (and std::logic_error on the file, which has no COPY).
    using NextRow = std::function<bool(std::vector<QVariant>& values)>;
    void copyRows(sql::Statement statement, const NextRow& next);
    // The columns a COPY of the catalogue names, in its order.
    static QStringList copyColumns(sql::Statement statement);

    // How many times transact() runs a body that conflicts with other seats.
    static constexpr int kTransactionAttempts = 5;

    QSqlDatabase democnn;

    // The invoice query's result, read a page at a time.
    data::PagedQueryModel qdjcx;
    data::FieldQueryModel qdw;
    data::FieldQueryModel qxmcx;
    data::FieldQueryModel qyg;
    data::FieldQueryModel qdc;
    data::FieldQueryModel qdcsp;

private:
    // The statement's own query, prepared on first use; throws std::logic_error while its
    // rows are being read.
    Prepared& prepared(const QString& statement);
    // The statement's text for the open store, and its bindings with the sort key that the
    // server's text asks for.
    QString textOf(sql::Statement statement) const;
    Bindings withSortKey(sql::Statement statement, const Bindings& bindings) const;
    // The connection made afresh for the store's driver.
    void useDriver(const char* driver);
    // Connects to the server of server_ and makes the seat's session; throws data::OpenError.
    void connectServer();
    // On the server, a connection found broken is made again once, before the next statement;
    // throws data::ConnectionLostError when it cannot be.
    void ensureConnected();
    // The error to throw for a failed statement, its connection dropped when it broke.
    [[noreturn]] void fail(const QSqlError& error);
    // What transact() and execute() say when other seats got in the way every time; the wait
    // before the next attempt.
    static data::ConflictError conflictAfterAttempts(const QString& reason);
    static void pauseAfterConflict(int attempt);
    void checkWritable(const QString& path);
    void dropStatements();
    // The statements of a connection that broke: freed, or marked stale while being read.
    void forgetStatements();
    // Throws data::DatabaseReplacedError when the file at the opened path is another file now.
    void checkSameFile() const;

    std::map<QString, std::unique_ptr<Prepared>> statements_;
    QString connectionName_;
    sql::Store store_ = sql::Store::File;
    platform::DatabaseSettings server_;
    bool inTransaction_ = false;
    // The file opened: its path, device and inode.
    QString path_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};
