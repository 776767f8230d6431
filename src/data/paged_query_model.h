#pragma once

#include "platform/model_roles.h"

#include <QAbstractTableModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class Tdbhouse;

namespace data {

class EngineRow;

// A grid model over a query result of any size. It knows the number of rows from a count
// the caller ran, and reads rows a page at a time as the grid asks for them, from whichever
// end of the result is nearer; only a few pages are kept. Closing or reopening it drops those
// pages at once, however large the result was.
class PagedQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 128;
    static constexpr int kKeptPages = 48;

    explicit PagedQueryModel(QObject* parent = nullptr);

    // The statements of one result: its rows in a total order; their keys (the first column)
    // in that order and in the reverse order; the head and tail of the statement that reads the
    // rows of some keys in the result's order, put around a keys statement with its limit; and
    // the number of rows. The orderings end without a limit; the model adds it.
    struct Source {
        QString rows;
        QString keys;
        QString keysReversed;
        QString rowsOfKeysHead;
        QString rowsOfKeysTail;
        long long count = 0;
        std::vector<std::pair<QString, QVariant>> bindings; // as Tdbhouse binds them
        // The tail that reads the rows of some keys in the table's order instead (none: the
        // rows are read in the result's order), for readEngineRows.
        QString rowsOfKeysInTableOrderTail;
    };
    // Shows the result. Throws data::StatementError when the statement cannot be prepared.
    void open(Tdbhouse& house, Source source);
    // Shows nothing: no columns, no rows.
    void clear();
    bool isOpen() const { return house_ != nullptr; }

    // The columns of the result (no values).
    QSqlRecord record() const { return columns_; }
    // The values of one row; empty when out of range. Throws data::StatementError when the
    // page cannot be read.
    QSqlRecord record(int row) const;
    // Reads rows [first, first + count) in order with a read of their own (the kept pages stay
    // as they are), handing each row's values to `visit`; stops early when it returns false.
    // Returns whether every row was visited. Throws data::StatementError.
    bool readRows(int first, int count,
                  const std::function<bool(const std::vector<QVariant>&)>& visit) const;
    // The same, each row handed over as the engine holds it (no value copied that is not
    // asked for), with its place among the rows asked for (0 for row `first`): for reading many
    // rows once. With the source's tail for it, the rows come in the table's order, each page
    // of the table read once, and their places say where they belong; otherwise in the
    // result's order. Throws data::StatementError, also when another program changes the
    // rows while they are read.
    bool readEngineRows(int first, int count,
                        const std::function<bool(const EngineRow&, int place)>& visit) const;
    // The value of `column` in `row`, by the column's index.
    QVariant value(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // Pages held now (for tests and the benchmarks).
    int pagesHeld() const { return static_cast<int>(pages_.size()); }

private:
    using Row = std::vector<QVariant>;
    struct Page {
        std::vector<Row> rows;
        unsigned long long used = 0;
    };
    const Row* row(int index) const;
    Page& page(int number) const;
    void readPage(int number, Page& page) const;
    // The rows of an executed page statement (at most `rows`) into `page`.
    void takeRows(QSqlQuery& query, long long rows, Page& page) const;
    void drop();

    Tdbhouse* house_ = nullptr;
    Source source_;
    QSqlRecord columns_;
    std::map<int, QString> titles_;
    mutable QSqlQuery forward_;
    mutable QSqlQuery backward_;
    mutable std::map<int, Page> pages_;
    mutable unsigned long long clock_ = 0;
};

// A query model read whole, for the short lists, that names its fields under the header role
// the grids find their columns by.
class FieldQueryModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override {
        if (orientation == Qt::Horizontal && role == platform::kFieldNameRole)
            return section >= 0 && section < columnCount() ? QVariant(record().fieldName(section))
                                                           : QVariant();
        return QSqlQueryModel::headerData(section, orientation, role);
    }
};

} // namespace data
