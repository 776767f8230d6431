#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

// The printer calibration: print the test sheet on plain paper, measure how far the crosshairs
// landed from where they belong, type the two numbers, print again to check. The offsets are
// kept per printer in the settings file.
class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalibrationDialog(const QString& printer, QWidget* parent = nullptr);

    // Keeps the typed offsets for the chosen printer.
    void saveOffsets();
    // Prints the test sheet on the chosen printer with the typed offsets.
    void printTestSheet();

    QComboBox* printerBox;
    QDoubleSpinBox* offsetX;
    QDoubleSpinBox* offsetY;
    QPushButton* btnTestSheet;
    QPushButton* btnSave;
    QPushButton* btnClose;

private:
    void loadOffsets();
};
