#pragma once

#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <functional>
#include <vector>

namespace data {
class EngineRow;
}

struct sqlite3_stmt;
class SqlCipherDriver;

// One statement of SqlCipherDriver. Rows are read from the engine on demand and kept, so that
// grids can move back and forth; a forward-only result keeps only the current row.
class SqlCipherResult final : public QSqlResult {
public:
    explicit SqlCipherResult(const SqlCipherDriver* driver);
    ~SqlCipherResult() override;

    // Hands each row of a query just executed to `visit` as the engine holds it, without
    // keeping it: for reading a large result once, front to back. Stops when `visit` returns
    // false. Returns false on an error (lastError() says which) or when stopped.
    bool readEngineRows(const std::function<bool(const data::EngineRow&)>& visit);

protected:
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    void bindValue(const QString& placeholder, const QVariant& value,
                   QSql::ParamType type) override;
    using QSqlResult::bindValue;
    bool exec() override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    bool fetchNext() override;
    QVariant data(int field) override;
    bool isNull(int field) override;
    int size() override { return -1; }
    int numRowsAffected() override { return rowsAffected_; }
    QVariant lastInsertId() const override { return lastInsertId_; }
    QSqlRecord record() const override { return columns_; }
    void detachFromResultSet() override;
    QVariant handle() const override;

private:
    void finalize();
    bool bindAll();
    bool bindOne(int index, const QVariant& value);
    void setBindError(const QString& message);
    // Reads the next row from the engine into the cache; false at the end or on an error.
    bool stepRow();
    const std::vector<QVariant>* row(int i) const;
    void setEngineError(const QString& what, QSqlError::ErrorType type);

    const SqlCipherDriver* driver_;
    sqlite3_stmt* stmt_ = nullptr;
    QSqlRecord columns_;
    std::vector<QMetaType> types_; // of columns_, read without copying each field per row
    // Values bound by name for the next execution, as given: a name the statement does not use,
    // or a parameter left without a value, is an error.
    // The statement's named parameters and their numbers, read once when it is prepared.
    QHash<QString, int> parameters_;
    std::vector<QVariant> named_; // by parameter number - 1
    std::vector<char> bound_;     // whether named_[i] was given
    bool boundByName_ = false;
    QString unknownName_; // the first name given that the statement does not use
    std::vector<std::vector<QVariant>> rows_; // all rows read so far, or the current one only
    int firstCached_ = 0;                     // index of rows_[0]
    bool exhausted_ = false;
    int rowsAffected_ = -1;
    QVariant lastInsertId_;
};
