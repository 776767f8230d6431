#pragma once

#include "forms/form_numbers.h"

#include <QValidator>

class QLineEdit;

namespace forms::ui {

// Lets only a code or number be typed into a field: full-width digits of an input method are
// taken as ASCII, blanks around dropped (a pasted " 00000012 " is kept as "00000012"), and any
// other character, a blank inside or a digit past the field's longest is refused as it is typed.
// Empty is left to the save, which knows whether the field may stay empty.
class FormNumberValidator : public QValidator {
public:
    FormNumberValidator(NumberField field, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    NumberField field_;
};

// Gives `edit` a FormNumberValidator for `field`.
void acceptDigitsOnly(QLineEdit* edit, NumberField field);

} // namespace forms::ui
