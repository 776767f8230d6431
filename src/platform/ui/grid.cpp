/*
 * Binds a read-only table view to a query model and lays out its columns from a list of GridColumn
 * entries. Each entry is matched by the field name that each model column reports under
 * kFieldNameRole. Each model reset reruns applyColumns and then makes the first row current. Once
 * rememberWidthsAs has given a key, user resizes are recorded in widths_, and a single-shot timer
 * writes them after resizing pauses, or at once when the grid hides. The applying_ flag keeps the
 * widths that applyColumns sets itself from being taken for user changes.
 */
#include "platform/ui/grid.h"

#include "platform/column_widths.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace platform {
namespace {

// Resizing a column sends many widths; the last one is kept once the hand has rested.
constexpr int kKeepDelayMs = 500;

// Built at each call from the running executable's path; both reading and writing the widths go
// through it.
QString settingsFile() {
    return TGlobal::settingsPathFor(executablePath());
}

} // namespace

BoundGrid::BoundGrid(QAbstractItemModel* model, std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), columns_(std::move(columns)) {
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab belongs to the form: it leaves the grid instead of walking its cells.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setCornerButtonEnabled(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumWidth(16);
    // Qt calls slots in connection order, so the columns are laid out before the lambda below
    // makes the first row current.
    connect(model, &QAbstractItemModel::modelReset, this, &BoundGrid::applyColumns);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // An empty result leaves no current index, and currentValue then answers with an invalid
        // value.
        if (this->model()->rowCount() > 0)
            setCurrentIndex(this->model()->index(0, 0));
    });
    ui::connectGuarded(horizontalHeader(), &QHeaderView::sectionResized, this,
                       [this](int column, int, int newWidth) { columnResized(column, newWidth); });
    // Starting a running single-shot timer restarts it, so only a pause writes the widths: ten
    // resize steps 100 ms apart give one write 500 ms after the last.
    keepTimer_.setSingleShot(true);
    keepTimer_.setInterval(kKeepDelayMs);
    ui::connectGuarded(&keepTimer_, &QTimer::timeout, this, [this] { keepWidths(); });
    // Lays out whatever columns the model already has; later resets repeat this through the
    // connection above.
    applyColumns();
}

// Linear search by the name under kFieldNameRole; -1 when no column carries it, which callers use
// to skip fields the query lacks.
int BoundGrid::columnOf(const char* field) const {
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (model()->headerData(c, Qt::Horizontal, kFieldNameRole).toString() ==
            QLatin1String(field))
            return c;
    }
    return -1;
}

// A width in widths_, from the settings file or the user, wins over the width listed for the
// column.
int BoundGrid::widthOf(const GridColumn& column) const {
    const auto kept = widths_.find(QLatin1String(column.field));
    return kept != widths_.end() ? kept->second : column.width;
}

void BoundGrid::applyColumns() {
    // setColumnHidden and setColumnWidth below make the header emit sectionResized; while this
    // flag is set, columnResized ignores those signals.
    applying_ = true;
    const int count = model()->columnCount();
    for (int c = 0; c < count; ++c)
        setColumnHidden(c, true);
    int position = 0;
    for (const GridColumn& column : columns_) {
        // A field the query lacks takes no position: with A, B, C listed and B missing, A goes to
        // 0 and C to 1.
        const int c = columnOf(column.field);
        if (c < 0)
            continue;
        // Listed fields stand in the listed order, whatever the query's column order.
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(c), position++);
        model()->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(column.title));
        setColumnHidden(c, !column.shown);
        // A width of 0 leaves the column at the width the header already gives it.
        if (const int width = widthOf(column); width > 0)
            setColumnWidth(c, width);
    }
    applying_ = false;
}

// Counts only listed, shown columns, with the header's default size for those without a width:
// widths 80 and 0 with a default of 100 give 180.
int BoundGrid::columnsWidth() const {
    int total = 0;
    for (const GridColumn& column : columns_) {
        if (column.shown)
            total +=
                widthOf(column) > 0 ? widthOf(column) : horizontalHeader()->defaultSectionSize();
    }
    return total;
}

// Reads the kept widths of the listed fields only, then lays the columns out again so they apply
// at once.
void BoundGrid::rememberWidthsAs(const QString& key) {
    widthsKey_ = key;
    QStringList fields;
    for (const GridColumn& column : columns_)
        fields << QLatin1String(column.field);
    try {
        widths_ = columnWidths(settingsFile(), key, fields);
    } catch (const IniReadError&) {
        // The program said so when it started; the grid keeps its own widths meanwhile.
        widths_.clear();
    }
    applyColumns();
}

// Ignores resizes made by applyColumns, resizes in a grid with no key, hiding (width 0) and
// resizes of hidden columns.
void BoundGrid::columnResized(int column, int newWidth) {
    if (applying_ || widthsKey_.isEmpty() || newWidth <= 0 || isColumnHidden(column))
        return;
    // Maps the header's logical column back to its listed field, since widths are kept by field
    // name and the model's column order may differ between queries.
    for (const GridColumn& listed : columns_) {
        if (columnOf(listed.field) == column) {
            widths_[QLatin1String(listed.field)] = newWidth;
            widthsChanged_ = true;
            keepTimer_.start();
            return;
        }
    }
}

void BoundGrid::keepWidths() {
    // Stopped so that a call from hideEvent is not followed by a second write when the timer would
    // have fired.
    keepTimer_.stop();
    if (!widthsChanged_)
        return;
    // Cleared before the write, so repeated calls write once and a failed write waits for the next
    // user change.
    widthsChanged_ = false;
    guarded(this, [this] { setColumnWidths(settingsFile(), widthsKey_, widths_); });
}

// Hiding the grid writes pending widths at once instead of waiting for the timer.
void BoundGrid::hideEvent(QHideEvent* event) {
    keepWidths();
    QTableView::hideEvent(event);
}

bool BoundGrid::showRowWhere(const char* field, const QVariant& value) {
    const int c = columnOf(field);
    if (c < 0)
        return false;
    QAbstractItemModel* rows = model();
    // Compared as text, so a value of 5 matches a cell holding "5".
    const QString wanted = value.toString();
    for (int row = 0;; ++row) {
        // A query model reads its rows in batches: read on until the row or the end.
        while (row >= rows->rowCount() && rows->canFetchMore({}))
            rows->fetchMore({});
        // Still at or past the end after fetching means the model has no more rows.
        if (row >= rows->rowCount())
            return false;
        if (rows->index(row, c).data().toString() != wanted)
            continue;
        // The first shown column, so that the view does not scroll sideways.
        int shown = 0;
        while (shown < rows->columnCount() &&
               isColumnHidden(horizontalHeader()->logicalIndex(shown)))
            ++shown;
        const QModelIndex index = rows->index(row, horizontalHeader()->logicalIndex(shown));
        // ClearAndSelect with Rows selects the whole row, matching the row selection set in the
        // constructor.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        scrollTo(index);
        return true;
    }
}

// Compares the width the delegate wants for the cell with the column's width; empty for an invalid
// index or empty text.
QString BoundGrid::cutText(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    // A styled delegate formats the value as it paints it, by locale; any other delegate falls
    // back to toString.
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(itemDelegateForIndex(index));
    const QVariant value = index.data(Qt::DisplayRole);
    const QString text = delegate ? delegate->displayText(value, locale()) : value.toString();
    if (text.isEmpty())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    // Text that needs 140 pixels in a 100-pixel column is returned; in a 160-pixel column the
    // result is empty.
    return needed > columnWidth(index.column()) ? text : QString();
}

bool BoundGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = cutText(index);
    // Removes a tool tip left from a cut cell when the pointer moves onto a cell shown whole.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    // Handled either way, so the table view's own tool tip handling never runs.
    return true;
}

// Reads the named field's column in the current row, even when that column is hidden.
QVariant BoundGrid::currentValue(const char* field) const {
    const QModelIndex current = currentIndex();
    const int c = columnOf(field);
    if (!current.isValid() || c < 0)
        return {};
    return model()->index(current.row(), c).data();
}

} // namespace platform
