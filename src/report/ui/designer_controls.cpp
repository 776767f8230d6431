/*
 * Two helpers for the designer's dialogs: tenthsBox makes a named spin box with one decimal place
 * and a step of 0.1, and addOkCancel ends a form with 确定 and 取消 buttons that accept or reject the
 * dialog and fix its size.
 */
#include "report/ui/designer_controls.h"

#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

QDoubleSpinBox* tenthsBox(QWidget* parent, const char* name, double low, double high) {
    auto* box = platform::named(new QDoubleSpinBox(parent), name);
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    return box;
}

// Call it after the form's other rows, because the buttons are appended as the row that is there
// at that moment.
void addOkCancel(QDialog* dialog, QFormLayout* form) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    // The dialogs that end in this row have one size: no window manager gives them a resize
    // border.
    form->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    platform::ui::connectGuarded(buttons, &QDialogButtonBox::accepted, dialog,
                                 [dialog] { dialog->accept(); });
    platform::ui::connectGuarded(buttons, &QDialogButtonBox::rejected, dialog,
                                 [dialog] { dialog->reject(); });
}
