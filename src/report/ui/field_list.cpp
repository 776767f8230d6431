/*
 * Fills a drag-only list with the data set's columns and turns a drag into a column name and back.
 * Each item's text may add the column's meaning after the name, but the bare name is kept under
 * Qt::UserRole, and columnOf and itemOf go by that alone. Dragging an item carries the name both
 * in kFieldMimeType and as "[column]" text, and fieldOf reads back either form on the receiving
 * side.
 */
#include "report/ui/field_list.h"

#include <QMimeData>

FieldList::FieldList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    // Drag-only with a copy action: dragging never moves or removes the item.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

void FieldList::setFields(const QStringList& columns, const QHash<QString, QString>& meanings) {
    clear();
    for (const QString& column : columns) {
        const QString meaning = meanings.value(column);
        // A wide space sets the meaning apart; the name comes first, so typing finds it.
        auto* item = new QListWidgetItem(
            meaning.isEmpty() ? column : column + QStringLiteral("　") + meaning, this);
        // The bare name, so that lookups do not depend on the text, which may carry the meaning.
        item->setData(Qt::UserRole, column);
        item->setToolTip(meaning);
    }
}

QString FieldList::columnOf(const QListWidgetItem* item) {
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QListWidgetItem* FieldList::itemOf(const QString& column) const {
    for (int i = 0; i < count(); ++i) {
        // A linear scan; with duplicate columns the first item wins.
        if (columnOf(item(i)) == column)
            return item(i);
    }
    return nullptr;
}

QString FieldList::fieldOf(const QMimeData* mime) {
    if (!mime)
        return {};
    // Our own format comes first; plain text is only the fallback for other sources.
    if (mime->hasFormat(QLatin1String(kFieldMimeType)))
        return QString::fromUtf8(mime->data(QLatin1String(kFieldMimeType)));
    if (!mime->hasText())
        return {};
    QString text = mime->text().trimmed();
    // Strips one pair of brackets: "[hylb]" gives "hylb", while "[hylb" stays as it is.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    return text;
}

QStringList FieldList::mimeTypes() const {
    return {QLatin1String(kFieldMimeType), QStringLiteral("text/plain")};
}

QMimeData* FieldList::mimeData(const QList<QListWidgetItem*>& items) const {
    // More than one item yields no drag data at all.
    if (items.size() != 1)
        return nullptr;
    auto* mime = new QMimeData;
    const QString column = columnOf(items.front());
    mime->setData(QLatin1String(kFieldMimeType), column.toUtf8());
    // Another program receives "[column]", the text a field is written as.
    mime->setText(QLatin1Char('[') + column + QLatin1Char(']'));
    return mime;
}

Qt::DropActions FieldList::supportedDropActions() const {
    // Copy only: a move would take the column out of the list once dropped.
    return Qt::CopyAction;
}
