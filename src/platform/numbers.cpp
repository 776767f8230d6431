#include "platform/numbers.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

std::optional<long double> parseNumber(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const std::string ascii = text.trimmed().toStdString();
    // strtold reads "." in the C locale, which the program never changes.
    char* end = nullptr;
    const long double value = std::strtold(ascii.c_str(), &end);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberText(long double value) {
    if (value == 0)
        return QStringLiteral("0");
    // Round to 15 significant digits first, then drop the zeros that rounding leaves.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", value);
    std::string s(buf);
    const auto e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    std::string mantissa = s.substr(0, e); // "-d.dddddddddddddd"
    const bool negative = mantissa[0] == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits = mantissa.substr(0, 1) + mantissa.substr(2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (exponent >= 15 || exponent < -5) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole) + '.' + digits.substr(whole);
        }
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

QString notANumberMessage(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace platform
