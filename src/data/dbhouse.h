#pragma once

#include "data/paged_query_model.h"
#include "data/statements.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVariant>
#include <map>
#include <memory>
#include <utility>
#include <vector>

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
    void checkWritable(const QString& path);
    void dropStatements();
    // Throws data::DatabaseReplacedError when the file at the opened path is another file now.
    void checkSameFile() const;

    std::map<QString, std::unique_ptr<Prepared>> statements_;
    QString connectionName_;
    // The file opened: its path, device and inode.
    QString path_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};
