#include "report/ui/calibration_dialog.h"

#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/printer_offsets.h"
#include "report/report_template.h"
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

using platform::ui::connectGuarded;

namespace {

QDoubleSpinBox* offsetBox(QWidget* parent, const char* name) {
    auto* box = platform::named(new QDoubleSpinBox(parent), name);
    box->setRange(-report::kLargestOffset, report::kLargestOffset);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

CalibrationDialog::CalibrationDialog(const QString& printer, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CalibrationDialog"));
    setWindowTitle(QStringLiteral("打印机校准"));
    printerBox = platform::named(new QComboBox(this), "printerBox");
    printerBox->addItems(QPrinterInfo::availablePrinterNames());
    if (!printer.isEmpty() && printerBox->findText(printer) < 0)
        printerBox->addItem(printer);
    if (!printer.isEmpty())
        printerBox->setCurrentText(printer);
    offsetX = offsetBox(this, "offsetX");
    offsetY = offsetBox(this, "offsetY");
    btnTestSheet =
        platform::named(new QPushButton(QStringLiteral("打印校准页"), this), "btnTestSheet");
    btnSave = platform::named(new QPushButton(QStringLiteral("保存"), this), "btnSave");
    btnClose = platform::named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");

    auto* help = new QLabel(
        QStringLiteral(
            "1. 在普通纸上打印校准页。\n"
            "2. 量出每个十字中心到纸张左边、上边的距离，减去标注的数值。\n"
            "3. 把差值取相反数填入下面（实际偏右、偏下时填负数），保存后再打印一次核对。"),
        this);
    help->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(platform::labelFor(QStringLiteral("打印机(&P)："), printerBox, this), printerBox);
    form->addRow(platform::labelFor(QStringLiteral("水平偏移(&X)："), offsetX, this), offsetX);
    form->addRow(platform::labelFor(QStringLiteral("垂直偏移(&Y)："), offsetY, this), offsetY);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTestSheet);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connectGuarded(printerBox, &QComboBox::currentTextChanged, this, [this] { loadOffsets(); });
    connectGuarded(btnTestSheet, &QPushButton::clicked, this, [this] { printTestSheet(); });
    connectGuarded(btnSave, &QPushButton::clicked, this, [this] { saveOffsets(); });
    connectGuarded(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    loadOffsets();
}

void CalibrationDialog::loadOffsets() {
    const QPointF offset = report::printerOffset(report::settingsFile(), printerBox->currentText());
    offsetX->setValue(offset.x());
    offsetY->setValue(offset.y());
}

void CalibrationDialog::saveOffsets() {
    if (printerBox->currentText().isEmpty()) {
        platform::inform(this, QStringLiteral("请先选择打印机。"));
        return;
    }
    report::setPrinterOffset(report::settingsFile(), printerBox->currentText(),
                             {offsetX->value(), offsetY->value()});
    platform::inform(this,
                     QStringLiteral("打印机 %1 的偏移已保存。").arg(printerBox->currentText()));
}

void CalibrationDialog::printTestSheet() {
    if (printerBox->currentText().isEmpty()) {
        platform::inform(this, QStringLiteral("没有可用的打印机。"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerBox->currentText());
    report::printReport(printer, report::testSheet(report::Page{}),
                        {offsetX->value(), offsetY->value()});
}
