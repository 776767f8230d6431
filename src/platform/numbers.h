#pragma once

#include <QString>
#include <optional>

// Figures are typed and shown with "." as the decimal point, whatever the user's locale.
namespace platform {

// Reads a decimal number: optional blanks and sign, digits with an optional ".", an optional
// exponent. No grouping; nullopt for anything else (a lone "-" or ".", letters, "inf").
std::optional<long double> parseNumber(const QString& text);

// The shortest decimal text of `value` with at most 15 significant digits: no grouping, no
// trailing zeros, no point for whole numbers (0, 12.5, 1234.56). Very large or very small
// values are written with an exponent (1E20, 1.5E-7).
QString numberText(long double value);

// The message shown for a text that is not a number.
QString notANumberMessage(const QString& text);

} // namespace platform
