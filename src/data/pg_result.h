#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>
#include <deque>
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
// the result is prepared again or destroyed), executed with every value as a parameter.
// Rows are turned into values only as they are read. A result that can move back and forth
// (a grid's) holds the server's whole answer once, in libpq's result. A forward-only SELECT
// takes its rows from the server one at a time and holds only the current one, whatever the
// size of the answer; its size() is then unknown (-1), and an error the server meets after the
// first row (a division by zero, a lost connection) ends the reading: next() is false and
// lastError() says why. Another statement run on the connection meanwhile first reads the rest
// of such an answer into it, so that both go on.
class PgResult final : public QSqlResult {
public:
    explicit PgResult(const PgDriver* driver);
    ~PgResult() override;

    // Reads the rest of the answer the connection is delivering into this result.
    void spill();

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
    // The rows of a forward-only SELECT, one at a time.
    bool execStreamed(const std::vector<const char*>& pointers, const std::vector<int>& lengths,
                      const std::vector<int>& formats, quint64 statement);
    bool fetchStreamed(int i);
    pg_result* nextStreamed();
    // Ends this result's own stream, its rows unread: the connection is free afterwards.
    void discardStream();
    void takeColumns(const pg_result* result);
    int rowInResult() const { return streamed_ ? 0 : at(); }

    data::ServerStatement statement_;
    QByteArray name_;        // of the server's prepared statement; empty when none
    quint64 generation_ = 0; // the connection it was prepared on
    // Values bound by name for the next execution; the refusals are the file store's.
    std::vector<QVariant> values_;
    std::vector<char> bound_;
    bool boundByName_ = false;
    QString unknownName_;

    pg_result* result_ = nullptr; // the whole answer, or the current row of a stream
    int rows_ = 0;
    bool streamed_ = false;          // this execution's rows come one at a time
    bool streaming_ = false;         // and the connection is still delivering them
    int current_ = -1;               // the index of the row result_ holds, when streamed
    std::deque<pg_result*> spilled_; // rows read ahead for another statement's sake
    QSqlRecord record_;
    std::vector<unsigned> types_; // the columns' type oids
    int rowsAffected_ = -1;
    bool inserted_ = false;
    QByteArray insertTable_; // of an INSERT INTO, as written
    quint64 executedAs_ = 0; // the driver's count of statements at this execution
    mutable bool insertIdAsked_ = false;
    mutable QVariant lastInsertId_;
};
