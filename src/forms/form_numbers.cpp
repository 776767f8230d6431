/*
 * Reads invoice codes and numbers into a FormNumber, a value with its digit width. readNumber
 * takes what the clerk typed: it converts and trims it with typedDigits, then refuses empty text,
 * any character other than an ASCII digit, and more digits than the field allows, naming the field
 * each time. storedNumber applies the same digit and length rules to database text with no
 * conversion at all.
 */
#include "forms/form_numbers.h"

#include "platform/message_text.h"
#include "platform/numbers.h"

#include <algorithm>

namespace forms {
namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The digits' value; the caller has checked that there are at most kLongestNumber of them.
qint64 valueOf(QStringView digits) {
    // Example: "0042" gives 42. Eighteen nines still stay below the qint64 maximum, so a number
    // within the checked length cannot overflow.
    qint64 value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

} // namespace

QString fieldName(NumberField field) {
    switch (field) {
    case NumberField::Code:
        return QStringLiteral("发票代码");
    case NumberField::Number:
        return QStringLiteral("发票号码");
    case NumberField::First:
        return QStringLiteral("起始号码");
    case NumberField::Last:
        return QStringLiteral("终止号码");
    }
    // Reached only for a value outside the four enumerators.
    return QStringLiteral("号码");
}

int longestDigits(NumberField field) {
    return field == NumberField::Code ? kLongestCode : kLongestNumber;
}

QString FormNumber::text() const {
    // Example: value 42 with width 4 gives "0042", so the leading zeros dropped by the value come
    // back.
    return QString::number(value).rightJustified(width, u'0');
}

QString typedDigits(QStringView typed) {
    return platform::halfWidthFigures(typed).trimmed();
}

NumberReading readNumber(QStringView typed, NumberField field) {
    const QString digits = typedDigits(typed);
    const QString name = fieldName(field);
    if (digits.isEmpty())
        return {std::nullopt, QStringLiteral("请填写%1。").arg(name)};
    // isDigit accepts only ASCII 0 to 9, so any figure that typedDigits did not convert is refused
    // here as well.
    const auto wrong = std::ranges::find_if_not(digits, isDigit);
    if (wrong != digits.end()) {
        // The character named, so that a letter O among zeros is seen.
        const QChar c = *wrong;
        // A surrogate half, a blank or an unprintable character cannot be shown on its own in the
        // message, so the message only says that one is there.
        const QString which = c.isPrint() && !c.isSpace() && !c.isSurrogate()
                                  ? QStringLiteral("中的“%1”不是数字").arg(c)
                                  : QStringLiteral("中有空格或看不见的字符");
        return {std::nullopt, QStringLiteral("%1只能由数字组成：“%2”%3。")
                                  .arg(name, platform::quoted(digits), which)};
    }
    const int longest = longestDigits(field);
    if (digits.size() > longest)
        return {std::nullopt, QStringLiteral("%1最多 %2 位数字，“%3”有 %4 位。")
                                  .arg(name)
                                  .arg(longest)
                                  .arg(platform::quoted(digits))
                                  .arg(digits.size())};
    // The width is the count of typed digits, so "007" is kept as value 7 with width 3.
    return {FormNumber{valueOf(digits), static_cast<int>(digits.size())}, {}};
}

std::optional<FormNumber> storedNumber(QStringView stored) {
    // Nothing is converted or trimmed here: " 12" or a full-width figure gives nullopt, unlike
    // readNumber.
    if (stored.isEmpty() || stored.size() > kLongestNumber || !std::ranges::all_of(stored, isDigit))
        return std::nullopt;
    return FormNumber{valueOf(stored), static_cast<int>(stored.size())};
}

} // namespace forms
