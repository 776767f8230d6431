/*
 * Turns what the clerk types into a code or number field into ASCII digits with the blanks around
 * them dropped, and refuses the edit when anything else is left or it is longer than the field
 * allows.
 */
#include "forms/ui/number_validator.h"

#include "platform/numbers.h"

#include <QLineEdit>
#include <algorithm>

namespace forms::ui {

FormNumberValidator::FormNumberValidator(NumberField field, QObject* parent)
    : QValidator(parent), field_(field) {}

QValidator::State FormNumberValidator::validate(QString& input, int& pos) const {
    // Full-width figures have one UTF-16 unit each, as their ASCII forms: places stay.
    const QString ascii = platform::halfWidthFigures(input);
    qsizetype begin = 0, end = ascii.size();
    while (begin < end && ascii[begin].isSpace())
        ++begin;
    while (end > begin && ascii[end - 1].isSpace())
        --end;
    const QString digits = ascii.mid(begin, end - begin);
    if (digits.size() > longestDigits(field_) ||
        !std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Invalid;
    input = digits;
    // The cursor moves left by the blanks dropped before the digits: pos 3 in "  12" becomes 1,
    // kept within the digits' length.
    pos = static_cast<int>(std::clamp<qsizetype>(pos - begin, 0, digits.size()));
    return Acceptable;
}

void acceptDigitsOnly(QLineEdit* edit, NumberField field) {
    edit->setValidator(new FormNumberValidator(field, edit));
}

} // namespace forms::ui
