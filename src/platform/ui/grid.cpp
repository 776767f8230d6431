#include "platform/ui/grid.h"

#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace platform {

BoundGrid::BoundGrid(QAbstractItemModel* model, std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), columns_(std::move(columns)) {
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setCornerButtonEnabled(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumWidth(16);
    connect(model, &QAbstractItemModel::modelReset, this, &BoundGrid::applyColumns);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (this->model()->rowCount() > 0)
            setCurrentIndex(this->model()->index(0, 0));
    });
    applyColumns();
}

int BoundGrid::columnOf(const char* field) const {
    if (const auto* sql = qobject_cast<const QSqlQueryModel*>(model()))
        return sql->record().indexOf(QLatin1String(field));
    // Other models name their fields in the header's FieldNameRole.
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (model()->headerData(c, Qt::Horizontal, kFieldNameRole).toString() ==
            QLatin1String(field))
            return c;
    }
    return -1;
}

void BoundGrid::applyColumns() {
    const int count = model()->columnCount();
    for (int c = 0; c < count; ++c)
        setColumnHidden(c, true);
    int position = 0;
    for (const GridColumn& column : columns_) {
        const int c = columnOf(column.field);
        if (c < 0)
            continue;
        // Listed fields stand in the listed order, whatever the query's column order.
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(c), position++);
        model()->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(column.title));
        setColumnHidden(c, !column.shown);
        if (column.width > 0)
            setColumnWidth(c, column.width);
    }
}

QVariant BoundGrid::currentValue(const char* field) const {
    const QModelIndex current = currentIndex();
    const int c = columnOf(field);
    if (!current.isValid() || c < 0)
        return {};
    return model()->index(current.row(), c).data();
}

} // namespace platform
