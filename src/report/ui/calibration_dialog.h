#pragma once

#include "report/report_template.h"

#include <QDialog>
#include <QPointF>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The printer calibration: the test sheet printed on the template's paper with the printer's
// current offsets, the crosshairs measured, the measured differences typed as they are (the
// rule the sheet prints), and the new offset kept: the current one less what was measured.
// The offsets are kept per printer in the settings file.
class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationDialog(const QString& printer, const report::Page& paper, QWidget* parent = nullptr);

    // Keeps the current offset less the measured difference for the chosen printer, and clears
    // the measured difference.
    void saveOffsets();
    // Sets the chosen printer's offset back to nothing.
    void resetOffsets();
    // Prints the test sheet on the chosen printer with its current offsets.
    void printTestSheet();
    // The offset kept for the chosen printer.
    QPointF currentOffset() const { return current_; }

    QComboBox* printerBox;
    QLabel* currentLabel; // the kept offset
    QDoubleSpinBox* measuredX;
    QDoubleSpinBox* measuredY;
    QLabel* resultLabel; // what saving will keep
    QPushButton* btnTestSheet;
    QPushButton* btnSave;
    QPushButton* btnReset;
    QPushButton* btnClose;

private:
    void loadOffsets();
    void showResult();

    report::Page paper_;
    QPointF current_;
};
