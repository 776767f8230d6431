#pragma once

#include "data/statements.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVariant>
#include <utility>
#include <vector>

// One named parameter: the name as the statement writes it (":py") and its value.
using Binding = std::pair<QString, QVariant>;
using Bindings = std::vector<Binding>;

// The data module: the one connection to the database and every query object. Handlers take
// a query, give it a statement of the catalogue and its parameters, and read the answer.
// Grid queries are models, so that the grids bound to them show what they last opened.
class Tdbhouse : public QObject {
    Q_OBJECT
public:
    explicit Tdbhouse(QObject* parent = nullptr);
    ~Tdbhouse() override;

    // Closes the connection and opens the database file at `path` with `key`. Throws
    // data::OpenError with the engine's message; the file is not changed.
    void openConnection(const QString& path, const QString& key);
    bool connected() const;

    // Prepares `statement` on `query`, binds the parameters and executes it. Throws
    // data::StatementError with the engine's message.
    QSqlQuery& run(QSqlQuery& query, sql::Statement statement, const Bindings& bindings = {});
    QSqlQuery& run(QSqlQuery& query, const QString& statement, const Bindings& bindings = {});

    // Runs a query statement and makes `grid` show its rows. Throws data::StatementError.
    void show(QSqlQueryModel& grid, sql::Statement statement, const Bindings& bindings = {});
    void show(QSqlQueryModel& grid, const QString& statement, const Bindings& bindings = {});

    // Runs a "count(*) as expr1001" statement on qcx and returns the count.
    long long count(sql::Statement statement, const Bindings& bindings = {});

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

    QSqlQuery qcx;
    QSqlQuery qin;
    QSqlQuery qup;
    QSqlQuery qsum;
    QSqlQuery qkdst;

    QSqlQueryModel qdjcx;
    QSqlQueryModel qdw;
    QSqlQueryModel qxmcx;
    QSqlQueryModel qyg;
    QSqlQueryModel qdc;
    QSqlQueryModel qdcsp;

private:
    QString connectionName_;
};

// The data module of the running program.
Tdbhouse* dbhouse();
void setDbhouse(Tdbhouse* house);
