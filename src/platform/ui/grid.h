#pragma once

#include "platform/model_roles.h"

#include <QTableView>
#include <QTimer>
#include <map>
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

// A read-only grid bound to a query model of the data module, which names its fields under
// kFieldNameRole. Whenever the query is opened again, the columns get their titles, widths
// and visibility by field name; fields not listed are hidden.
//
// Tab and Shift+Tab leave the grid for the next and previous control; the arrow keys move
// inside it. A cell whose text the column cuts shows the whole text as its tool tip. The user
// may widen and narrow the columns; a grid given a settings key keeps those widths in the
// settings file.
class BoundGrid : public QTableView {
    Q_OBJECT
public:
    BoundGrid(QAbstractItemModel* model, std::vector<GridColumn> columns,
              QWidget* parent = nullptr);

    // The value of `field` in the current row; invalid when no row is current.
    QVariant currentValue(const char* field) const;

    // Keeps the widths the user gives the columns in the settings file of the running
    // program, under `key` (the grid's name, "DBGrid2"), and takes the widths kept there.
    void rememberWidthsAs(const QString& key);
    // The width of the shown columns together, as they are or will be when the query opens.
    int columnsWidth() const;

    // Makes the first row whose `field` holds `value` the current and selected row and scrolls
    // it into view; false when no row holds it.
    bool showRowWhere(const char* field, const QVariant& value);

    // The whole text of the cell at `index` when its column shows only part of it, else empty.
    QString cutText(const QModelIndex& index) const;

    // Writes widths changed by the user that are still waiting to be kept.
    void keepWidths();

protected:
    bool viewportEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyColumns();
    int columnOf(const char* field) const;
    int widthOf(const GridColumn& column) const;
    void columnResized(int column, int newWidth);

    std::vector<GridColumn> columns_;
    QString widthsKey_;
    std::map<QString, int> widths_; // kept or changed by the user, by field
    bool applying_ = false;
    bool widthsChanged_ = false;
    QTimer keepTimer_;
};

} // namespace platform
