/*
 * Calibrates one printer at a time. The combo box chooses the printer, loadOffsets reads its kept
 * offset from the settings file, the two spin boxes take the measured differences, and showResult
 * shows the offset that saving would store. Saving and resetting write through setPrinterOffset
 * and then call loadOffsets again, so current_, the labels and the spin boxes are refreshed from
 * the settings file each time. The test sheet is printed on the paper given at construction, using
 * current_.
 */
#include "report/ui/calibration_dialog.h"

#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/printer_offsets.h"
#include "report/test_sheet.h"
#include "report/ui/print_job.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using platform::ui::connectGuarded;

namespace {

QDoubleSpinBox* offsetBox(QWidget* parent, const char* name) {
    auto* box = platform::named(new QDoubleSpinBox(parent), name);
    // The boxes allow twice the largest offset so that a large measured difference can still be
    // typed in; saveOffsets applies the limit to the resulting offset.
    box->setRange(-2 * report::kLargestOffset, 2 * report::kLargestOffset);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

CalibrationDialog::CalibrationDialog(const QString& printer, const report::Page& paper,
                                     QWidget* parent)
    : QDialog(parent), paper_(paper) {
    setObjectName(QStringLiteral("CalibrationDialog"));
    setWindowTitle(QStringLiteral("打印机校准"));
    printerBox = platform::named(new QComboBox(this), "printerBox");
    printerBox->addItems(QPrinterInfo::availablePrinterNames());
    // A printer named by the caller but not installed is still added, so its kept offset can be
    // seen and changed. When no printer is given, addItems has already made the first installed
    // printer current.
    if (!printer.isEmpty() && printerBox->findText(printer) < 0)
        printerBox->addItem(printer);
    if (!printer.isEmpty())
        printerBox->setCurrentText(printer);
    currentLabel = platform::named(new QLabel(this), "currentLabel");
    measuredX = offsetBox(this, "measuredX");
    measuredY = offsetBox(this, "measuredY");
    resultLabel = platform::named(new QLabel(this), "resultLabel");
    btnTestSheet =
        platform::named(new QPushButton(QStringLiteral("打印校准页(&T)"), this), "btnTestSheet");
    btnSave = platform::named(new QPushButton(QStringLiteral("保存(&S)"), this), "btnSave");
    btnReset = platform::named(new QPushButton(QStringLiteral("偏移清零(&R)"), this), "btnReset");
    btnClose = platform::named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    btnSave->setDefault(true);

    auto* help = new QLabel(QStringLiteral("1. 点“打印校准页”，在普通纸上按当前偏移打印校准页"
                                           "（纸张大小与票据模板相同）。\n2. ") +
                                report::calibrationRule(),
                            this);
    help->setWordWrap(true);
    help->setMinimumWidth(460);
    auto* form = new QFormLayout;
    form->addRow(platform::labelFor(QStringLiteral("打印机(&P)："), printerBox, this), printerBox);
    form->addRow(QStringLiteral("当前偏移："), currentLabel);
    form->addRow(platform::labelFor(QStringLiteral("实测偏差 水平(&X)："), measuredX, this),
                 measuredX);
    form->addRow(platform::labelFor(QStringLiteral("实测偏差 垂直(&Y)："), measuredY, this),
                 measuredY);
    form->addRow(QStringLiteral("保存后的偏移："), resultLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTestSheet);
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    // One size, the one its contents need: no window manager gives it a resize border.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    layout->addWidget(help);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The connections are made after the initial setCurrentText, so building the dialog runs no
    // handler; the loadOffsets call at the end fills the labels once.
    connectGuarded(printerBox, &QComboBox::currentTextChanged, this, [this] { loadOffsets(); });
    for (QDoubleSpinBox* box : {measuredX, measuredY})
        connectGuarded(box, &QDoubleSpinBox::valueChanged, this, [this] { showResult(); });
    connectGuarded(btnTestSheet, &QPushButton::clicked, this, [this] { printTestSheet(); });
    connectGuarded(btnSave, &QPushButton::clicked, this, [this] { saveOffsets(); });
    connectGuarded(btnReset, &QPushButton::clicked, this, [this] { resetOffsets(); });
    connectGuarded(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    loadOffsets();
}

void CalibrationDialog::loadOffsets() {
    current_ = report::printerOffset(report::settingsFile(), printerBox->currentText());
    currentLabel->setText(report::offsetText(current_));
    // Setting the boxes to zero fires valueChanged only when they held another value, so
    // showResult is also called directly.
    measuredX->setValue(0);
    measuredY->setValue(0);
    showResult();
}

void CalibrationDialog::showResult() {
    resultLabel->setText(report::offsetText(
        report::correctedOffset(current_, {measuredX->value(), measuredY->value()})));
}

void CalibrationDialog::saveOffsets() {
    // The name is empty when no printer is installed and none was passed in.
    if (printerBox->currentText().isEmpty()) {
        platform::inform(this, QStringLiteral("请先选择打印机。"));
        return;
    }
    const QPointF next =
        report::correctedOffset(current_, {measuredX->value(), measuredY->value()});
    // The limit applies to the result, not to the measured values: with a current offset of 0 a
    // measured difference up to the limit goes through, while an offset already near the limit
    // leaves less room.
    if (std::abs(next.x()) > report::kLargestOffset ||
        std::abs(next.y()) > report::kLargestOffset) {
        platform::inform(
            this, QStringLiteral("偏移不能超过 %1 mm，请重新测量。").arg(report::kLargestOffset));
        return;
    }
    report::setPrinterOffset(report::settingsFile(), printerBox->currentText(), next);
    // Reloading makes current_ the offset just saved and zeroes the measured boxes, so saving
    // again without new measurements stores the same value.
    loadOffsets();
    platform::inform(this, QStringLiteral("打印机 %1 的偏移已保存：%2。")
                               .arg(printerBox->currentText(), report::offsetText(next)));
}

void CalibrationDialog::resetOffsets() {
    // Unlike saving, an empty printer name here returns without a message.
    if (printerBox->currentText().isEmpty())
        return;
    // An empty QPointF is (0, 0).
    report::setPrinterOffset(report::settingsFile(), printerBox->currentText(), {});
    loadOffsets();
}

void CalibrationDialog::printTestSheet() {
    if (printerBox->currentText().isEmpty()) {
        platform::inform(this, report::noPrinterMessage());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerBox->currentText());
    printer.setDocName(QStringLiteral("打印机校准页"));
    // current_ goes both into the sheet's header and to printReport, so the measured differences
    // are relative to the offset already in use.
    report::printReport(printer, report::testSheet(paper_, printerBox->currentText(), current_),
                        current_);
}
