#pragma once

#include <QTableView>
#include <vector>

class QAbstractItemModel;

namespace platform {

// How a grid shows one field of its query: title, width in pixels (0 for the default) and
// whether it is shown at all.
struct GridColumn {
    const char* field;
    const char* title; // UTF-8
    int width = 0;
    bool shown = true;
};

// The header role under which a model that is not a QSqlQueryModel names its fields.
inline constexpr int kFieldNameRole = Qt::UserRole + 1;

// A read-only grid bound to a query model of the data module. Whenever the query is opened
// again, the columns get their titles, widths and visibility by field name; fields not
// listed are hidden.
class BoundGrid : public QTableView {
    Q_OBJECT
public:
    BoundGrid(QAbstractItemModel* model, std::vector<GridColumn> columns,
              QWidget* parent = nullptr);

    // The value of `field` in the current row; invalid when no row is current.
    QVariant currentValue(const char* field) const;

private:
    void applyColumns();
    int columnOf(const char* field) const;

    std::vector<GridColumn> columns_;
};

} // namespace platform
