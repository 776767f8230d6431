#pragma once

class QDialog;
class QDoubleSpinBox;
class QFormLayout;
class QWidget;

// Controls the designer's panel and dialogs share.

// A length or size box in steps of a tenth, named `name`, from `low` to `high`.
QDoubleSpinBox* tenthsBox(QWidget* parent, const char* name, double low, double high);

// The 确定 and 取消 buttons as the last row of `form`; they accept and reject `dialog`.
void addOkCancel(QDialog* dialog, QFormLayout* form);
