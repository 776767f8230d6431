#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "打印": the printer, with the one the invoice was printed on last chosen already, the offsets
// that will be applied on it (so that a printer never calibrated is noticed before the form is
// spoilt), and the number of copies. Enter prints, Esc cancels.
class PrintDialog : public QDialog {
    Q_OBJECT
public:
    // `printers`: the installed printers; `chosen`: the one to preselect when it is among them,
    // else `fallback` (the system's default), else the first.
    PrintDialog(const QStringList& printers, const QString& chosen, const QString& fallback,
                QWidget* parent = nullptr);

    QString printer() const;
    int copies() const;

    QComboBox* printerBox;
    QLabel* offsetLabel;
    QSpinBox* copiesBox;
    QPushButton* btnPrint;
    QPushButton* btnCancel;

private:
    void showOffsets();
};
