#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// An invoice code and an invoice number are digits, and the forms count with them: a text that
// is no number (a letter O for a zero, a full-width digit the input method typed, a blank
// inside) must never reach a computation as if it were one. What the clerk types is read here
// once, into a value with its width, or refused with a message that names the field; what the
// database holds is read with no allowance at all, so that a number saved before these checks
// (or restored from elsewhere) is seen to be malformed.
namespace forms {

// The longest number kept: 18 digits still add up in a qint64.
inline constexpr int kLongestNumber = 18;
// Invoice codes have 10 or 12 digits; other receipts' codes are shorter.
inline constexpr int kLongestCode = 12;

// The field a code or number was typed into, which its refusal names.
enum class NumberField { Code, Number, First, Last };
QString fieldName(NumberField); // 发票代码 / 发票号码 / 起始号码 / 终止号码
// The most digits the field takes.
int longestDigits(NumberField);

struct FormNumber {
    qint64 value = 0;
    int width = 0; // its digits, leading zeros included
    // The digits as written: the value with `width` digits.
    QString text() const;
};

// A typed code or number: the number, or the Chinese refusal that names the field.
struct NumberReading {
    std::optional<FormNumber> number;
    QString error;
    explicit operator bool() const { return number.has_value(); }
};

// The text as it is kept: full-width figures of an input method made ASCII, blanks around
// dropped. Whether it is a number is readNumber's to say.
QString typedDigits(QStringView typed);
// Reads what the clerk typed into `field`: typedDigits of it must be 1 to longestDigits(field)
// ASCII digits. Empty is refused too: where a field may stay empty, the caller asks first.
NumberReading readNumber(QStringView typed, NumberField field);

// A code or number as the database holds it: ASCII digits alone, at most kLongestNumber of them,
// nothing around. Nullopt for anything else.
std::optional<FormNumber> storedNumber(QStringView stored);

} // namespace forms
