#pragma once

#include <QHash>
#include <QListWidget>

class QMimeData;

// What a column dragged from the designer's field list carries: the column's name, UTF-8.
inline constexpr char kFieldMimeType[] = "application/x-piaoju-field";

// The data set's columns in the designer, each with its meaning beside its name. A column is
// dragged onto the page to place a field there; the list itself keeps every column. Typing a
// name's first letters finds it.
class FieldList : public QListWidget {
    Q_OBJECT
public:
    explicit FieldList(QWidget* parent = nullptr);

    void setFields(const QStringList& columns, const QHash<QString, QString>& meanings);
    // The column an item of the list shows.
    static QString columnOf(const QListWidgetItem* item);
    // The item of `column`; null when the list lacks it.
    QListWidgetItem* itemOf(const QString& column) const;

    // The column a drag names: our own payload, or plain text that is a column's name alone
    // ("hylb" or "[hylb]"). Empty for anything else. Whether the data set has the column is
    // for the receiver to say.
    static QString fieldOf(const QMimeData* mime);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
};
