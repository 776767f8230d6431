#include "platform/numbers.h"

#include "platform/message_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

const QRegularExpression& numberPattern() {
    // Captured: the digits after the point, the exponent's digits with their sign.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*[+-]?(?:\d+\.?(\d*)|\.(\d+))(?:[eE]([+-]?\d+))?\s*$)"));
    return pattern;
}

// A number rounded to 15 significant digits: its digits without trailing zeros (at least one)
// and the decimal exponent of the first of them.
struct Significand {
    bool negative = false;
    std::string digits;
    long exponent = 0;
};

Significand significand(long double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", value); // "-d.ddddddddddddddde+XXXX"
    const std::string s(buf);
    const auto e = s.find('e');
    Significand out;
    out.exponent = std::strtol(s.c_str() + e + 1, nullptr, 10);
    std::string mantissa = s.substr(0, e);
    out.negative = mantissa[0] == '-';
    if (out.negative)
        mantissa.erase(0, 1);
    out.digits = mantissa.substr(0, 1) + mantissa.substr(2);
    while (out.digits.size() > 1 && out.digits.back() == '0')
        out.digits.pop_back();
    return out;
}

std::string plainDigits(const Significand& s) {
    if (s.exponent < 0)
        return "0." + std::string(static_cast<size_t>(-s.exponent - 1), '0') + s.digits;
    const auto whole = static_cast<size_t>(s.exponent) + 1;
    if (s.digits.size() <= whole)
        return s.digits + std::string(whole - s.digits.size(), '0');
    return s.digits.substr(0, whole) + '.' + s.digits.substr(whole);
}

QString signedText(bool negative, const std::string& text) {
    return QString::fromLatin1((negative ? "-" : "") + text);
}

} // namespace

QString halfWidthFigures(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            out += QChar(u'0' + (u - u'０'));
        else if (u == u'．')
            out += u'.';
        else if (u == u'＋')
            out += u'+';
        else if (u == u'－')
            out += u'-';
        else if (u == u'\u3000')
            out += u' ';
        else
            out += c;
    }
    return out;
}

std::optional<long double> parseNumber(const QString& text) {
    const QString ascii = halfWidthFigures(text);
    if (!numberPattern().match(ascii).hasMatch())
        return std::nullopt;
    const std::string latin = ascii.trimmed().toStdString();
    // strtold reads "." in the C locale, which the program never changes.
    const long double value = std::strtold(latin.c_str(), nullptr);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> decimalPlaces(const QString& text, int cap) {
    if (!parseNumber(text))
        return std::nullopt;
    const auto match = numberPattern().match(halfWidthFigures(text));
    const long long fraction = match.capturedLength(1) + match.capturedLength(2);
    // Exponents past the cap either way settle the answer; their exact size does not matter.
    long long exponent = 0;
    if (const QString e = match.captured(3); !e.isEmpty()) {
        const std::string digits = e.toStdString();
        exponent = std::strtoll(digits.c_str(), nullptr, 10); // saturates at LLONG_MIN/MAX
    }
    // Clamped before negating: the exponent may be LLONG_MIN.
    const long long places = exponent < 0 ? fraction - std::max<long long>(exponent, -cap)
                                          : fraction - std::min<long long>(exponent, fraction);
    return static_cast<int>(std::clamp<long long>(places, 0, cap));
}

QString numberText(long double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    const Significand s = significand(value);
    if (s.exponent >= 15 || s.exponent < -5) {
        std::string out = s.digits.substr(0, 1);
        if (s.digits.size() > 1)
            out += '.' + s.digits.substr(1);
        out += 'E' + std::to_string(s.exponent);
        return signedText(s.negative, out);
    }
    return signedText(s.negative, plainDigits(s));
}

std::optional<QString> plainNumberText(long double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return QStringLiteral("0");
    const Significand s = significand(value);
    if (s.exponent >= 15)
        return std::nullopt;
    return signedText(s.negative, plainDigits(s));
}

QString notANumberMessage(const QString& text) {
    return QStringLiteral("“%1”不是有效的数字").arg(quoted(text));
}

QString notAnIntegerMessage(const QString& text) {
    return QStringLiteral("“%1”不是有效的整数").arg(quoted(text));
}

} // namespace platform
