#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>
#include <vector>

struct pg_result;
class PgDriver;

namespace data {

// A statement as the server takes it: each ":name" (letters, digits, '_'; not inside string
// literals, quoted identifiers, comments or dollar quotes, and not the "::" of a cast) replaced
// by $1..$n in the order the names first appear, the same name twice being one parameter.
struct ServerStatement {
    QByteArray text;   // UTF-8
    QStringList names; // ":name" of $1, $2, ...
    QString problem;   // why the text cannot be sent, when it cannot
};
ServerStatement serverStatement(const QString& sql);

} // namespace data

// One statement of PgDriver: prepared on the server once (a named statement, deallocated when
// the result is prepared again or destroyed), executed with every value as a parameter. The
// rows of an execution are the server's whole answer, held once, in libpq's result, and
// turned into values only as they are read: a grid can move back and forth, and a
// forward-only reading holds nothing more.
class PgResult final : public QSqlResult {
public:
    explicit PgResult(const PgDriver* driver);
    ~PgResult() override;

protected:
    // Placeholders are read by serverStatement(), never by Qt's own rewriting, which knows
    // neither comments nor dollar quotes.
    bool savePrepare(const QString& query) override;
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    void bindValue(const QString& placeholder, const QVariant& value,
                   QSql::ParamType type) override;
    using QSqlResult::bindValue;
    bool exec() override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    QVariant data(int field) override;
    bool isNull(int field) override;
    int size() override;
    int numRowsAffected() override { return rowsAffected_; }
    // After "INSERT INTO table ...": the number the insert took for the table's identity (or
    // serial) column, its sequence's current value in the session, asked from the server the
    // first time this is called. None for a table without such a column, for an insert of no
    // row, or when another statement ran on the connection since the insert.
    QVariant lastInsertId() const override;
    QSqlRecord record() const override { return record_; }
    void detachFromResultSet() override;
    QVariant handle() const override;

private:
    const PgDriver* pgDriver() const;
    void clearRows();
    void releaseStatement();
    bool prepareOnServer();
    // Takes the answer of an execution: rows, columns, rows affected, or the error.
    bool takeResult(pg_result* result, quint64 statement);

    data::ServerStatement statement_;
    QByteArray name_;        // of the server's prepared statement; empty when none
    quint64 generation_ = 0; // the connection it was prepared on
    // Values bound by name for the next execution; the refusals are the file store's.
    std::vector<QVariant> values_;
    std::vector<char> bound_;
    bool boundByName_ = false;
    QString unknownName_;

    pg_result* result_ = nullptr;
    int rows_ = 0;
    QSqlRecord record_;
    std::vector<unsigned> types_; // the columns' type oids
    int rowsAffected_ = -1;
    bool inserted_ = false;
    QByteArray insertTable_; // of an INSERT INTO, as written
    quint64 executedAs_ = 0; // the driver's count of statements at this execution
    mutable bool insertIdAsked_ = false;
    mutable QVariant lastInsertId_;
};
