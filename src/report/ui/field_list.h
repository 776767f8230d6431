#pragma once

#include <QListWidget>

class QMimeData;

// What a column dragged from the designer's field list carries: the column's name, UTF-8.
inline constexpr char kFieldMimeType[] = "application/x-piaoju-field";

// The data set's columns in the designer. A column is dragged onto the page to place a field
// there; the list itself keeps every column.
class FieldList : public QListWidget {
    Q_OBJECT
public:
    explicit FieldList(QWidget* parent = nullptr);

    // The column a drag names: our own payload, or plain text that is a column's name alone
    // ("hylb" or "[hylb]"). Empty for anything else. Whether the data set has the column is
    // for the receiver to say.
    static QString fieldOf(const QMimeData* mime);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
};
