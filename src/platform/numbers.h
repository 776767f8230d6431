#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Figures are typed and shown with "." as the decimal point, whatever the user's locale.
namespace platform {

// The text with the full-width figures a Chinese input method types in full-width mode
// (digits ０–９, point ．, plus ＋, minus －) and the ideographic space replaced by their ASCII
// forms; every other character is left alone. The ideographic full stop 。 is no point.
QString halfWidthFigures(QStringView text);

// Reads a decimal number: optional blanks and sign, digits with an optional ".", an optional
// exponent; full-width figures count as their ASCII forms. No grouping; nullopt for anything
// else (a lone "-" or ".", letters, hex, "inf", "nan") and for values beyond long double.
std::optional<long double> parseNumber(const QString& text);

// The number of decimal places a number text carries as typed: the digits after its point
// less its exponent ("1.25" 2, "1.250" 3, "1.25e1" 1, "125e-2" 2, "1e5" 0), never more than
// `cap`; nullopt when parseNumber refuses the text.
std::optional<int> decimalPlaces(const QString& text, int cap);

// The shortest decimal text of `value` with at most 15 significant digits: no grouping, no
// trailing zeros, no point for whole numbers (0, 12.5, 1234.56). Very large or very small
// values are written with an exponent (1E20, 1.5E-7); infinities and NaN as INF, -INF, NAN.
// Negative zero is 0.
QString numberText(long double value);

// numberText of a double written into `out`, which holds kNumberTextChars: the number of
// characters written (Latin-1, no terminating zero). For writing many figures without a
// string each.
inline constexpr int kNumberTextChars = 32;
int writeNumberText(double value, char* out);

// numberText without an exponent: nullopt when the value needs one to be written, that is when
// it is not finite or its magnitude reaches 1E15 once rounded to 15 significant digits. Small
// values are written out in full (0.0000015).
std::optional<QString> plainNumberText(long double value);

// The messages shown for a text that is not a number, not a whole number.
QString notANumberMessage(const QString& text);
QString notAnIntegerMessage(const QString& text);

} // namespace platform
