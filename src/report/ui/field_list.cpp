#include "report/ui/field_list.h"

#include <QMimeData>

FieldList::FieldList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

QString FieldList::fieldOf(const QMimeData* mime) {
    if (!mime)
        return {};
    if (mime->hasFormat(QLatin1String(kFieldMimeType)))
        return QString::fromUtf8(mime->data(QLatin1String(kFieldMimeType)));
    if (!mime->hasText())
        return {};
    QString text = mime->text().trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    return text;
}

QStringList FieldList::mimeTypes() const {
    return {QLatin1String(kFieldMimeType), QStringLiteral("text/plain")};
}

QMimeData* FieldList::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.size() != 1)
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kFieldMimeType), items.front()->text().toUtf8());
    // Another program receives "[column]", the text a field is written as.
    mime->setText(QLatin1Char('[') + items.front()->text() + QLatin1Char(']'));
    return mime;
}

Qt::DropActions FieldList::supportedDropActions() const {
    // Copy only: a move would take the column out of the list once dropped.
    return Qt::CopyAction;
}
