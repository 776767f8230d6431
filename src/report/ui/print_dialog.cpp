/*
 * Lets the user pick one of the given printers and a number of copies, and shows the offsets
 * stored for the printer selected, updating them whenever the selection changes. The caller runs
 * exec() and, once the dialog is accepted, reads printer() and copies().
 */
#include "report/ui/print_dialog.h"

#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/printer_offsets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using platform::ui::connectGuarded;

PrintDialog::PrintDialog(const QStringList& printers, const QString& chosen,
                         const QString& fallback, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PrintDialog"));
    setWindowTitle(QStringLiteral("打印"));
    printerBox = platform::named(new QComboBox(this), "printerBox");
    printerBox->addItems(printers);
    // The chosen printer wins over the fallback, and each counts only if it is in the list;
    // otherwise the first printer stays selected.
    for (const QString& name : {chosen, fallback}) {
        if (!name.isEmpty() && printers.contains(name)) {
            printerBox->setCurrentText(name);
            break;
        }
    }
    offsetLabel = platform::named(new QLabel(this), "offsetLabel");
    offsetLabel->setWordWrap(true);
    copiesBox = platform::named(new QSpinBox(this), "copiesBox");
    // Copies are limited to 1–99 and start at one.
    copiesBox->setRange(1, 99);
    copiesBox->setValue(1);
    btnPrint = platform::named(new QPushButton(QStringLiteral("打印(&O)"), this), "btnPrint");
    btnCancel = platform::named(new QPushButton(QStringLiteral("取消"), this), "btnCancel");
    btnPrint->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(platform::labelFor(QStringLiteral("打印机(&P)："), printerBox, this), printerBox);
    form->addRow(QStringLiteral("打印偏移："), offsetLabel);
    form->addRow(platform::labelFor(QStringLiteral("份数(&C)："), copiesBox, this), copiesBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    // One size, the one its contents need (the offsets' line may wrap to another printer's):
    // no window manager gives it a resize border.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    // Connected after the preselection, so the offsets for the first printer come from the
    // explicit showOffsets() call below.
    connectGuarded(printerBox, &QComboBox::currentTextChanged, this, [this] { showOffsets(); });
    connectGuarded(btnPrint, &QPushButton::clicked, this, [this] { accept(); });
    connectGuarded(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    showOffsets();
    printerBox->setFocus();
}

QString PrintDialog::printer() const {
    return printerBox->currentText();
}

int PrintDialog::copies() const {
    return copiesBox->value();
}

void PrintDialog::showOffsets() {
    // An offset of (0, 0) is shown as not calibrated. An empty printer name is looked up all the
    // same.
    const QPointF offset = report::printerOffset(report::settingsFile(), printer());
    offsetLabel->setText(
        offset.isNull() ? QStringLiteral("无（这台打印机还没有校准，可在预览窗口点“打印机校准”）")
                        : report::offsetText(offset) + QStringLiteral("（在“打印机校准”中修改）"));
}
