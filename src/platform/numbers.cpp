/*
 * Reads and writes decimal figures with "." as the point, whatever the locale. Input is first
 * folded to ASCII by halfWidthFigures, checked against one pattern and converted with strtold;
 * decimalPlaces counts places from the same pattern's captures. Output goes through significand,
 * which rounds to 15 significant digits. It is then written in exponent form or by
 * appendPlainDigits into a stack buffer, which becomes a Latin-1 QString or is copied into a
 * caller's buffer.
 */
#include "platform/numbers.h"

#include "platform/message_text.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace platform {
namespace {

// Built once and shared. Group 1 is filled for texts with digits before the point and group 2 for
// texts that start with the point, so at most one of them is non-empty.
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
    char digits[15];
    int count = 0;
    long exponent = 0;
};

// Example: 1234.5 prints as "1.23450000000000e+03", which gives the digits 12345 once trailing
// zeros are dropped, and exponent 3.
Significand significand(long double value) {
    char buf[64]; // "-d.ddddddddddddddde+XXXX"
    char* end = nullptr;
    // Figures read from the database are doubles: their exact value is rounded as printf rounds
    // it (to nearest, ties to even), at a fraction of printf's cost for a long double.
    if (std::fabs(value) <= std::numeric_limits<double>::max() &&
        static_cast<long double>(static_cast<double>(value)) == value) {
        end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                            std::chars_format::scientific, 14)
                  .ptr;
    } else {
        const int n = std::snprintf(buf, sizeof buf, "%.14Le", value);
        end = buf + std::clamp(n, 0, static_cast<int>(sizeof buf) - 1);
    }
    Significand out;
    const char* at = buf;
    out.negative = *at == '-';
    if (out.negative)
        ++at;
    for (; at < end && *at != 'e'; ++at) {
        if (*at != '.' && out.count < 15)
            out.digits[out.count++] = *at;
    }
    if (at < end)
        std::from_chars(at + (at[1] == '+' ? 2 : 1), end, out.exponent);
    while (out.count > 1 && out.digits[out.count - 1] == '0')
        --out.count;
    return out;
}

using Text = QVarLengthArray<char, 64>;

void append(Text& text, const char* from, qsizetype count) {
    text.append(from, count);
}

void appendZeros(Text& text, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
        text.append('0');
}

// Examples: digits 15 with exponent -6 give 0.0000015, digits 12 with exponent 3 give 1200, and
// digits 125 with exponent 1 give 12.5.
void appendPlainDigits(Text& text, const Significand& s) {
    if (s.exponent < 0) {
        append(text, "0.", 2);
        appendZeros(text, -s.exponent - 1);
        append(text, s.digits, s.count);
        return;
    }
    const qsizetype whole = s.exponent + 1;
    if (s.count <= whole) {
        append(text, s.digits, s.count);
        appendZeros(text, whole - s.count);
        return;
    }
    append(text, s.digits, whole);
    text.append('.');
    append(text, s.digits + whole, s.count - whole);
}

QString latin(const Text& text) {
    return QString::fromLatin1(text.constData(), text.size());
}

} // namespace

QString halfWidthFigures(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Full-width digits run in the same order as ASCII ones, so the offset from ０ maps each
        // one to its ASCII digit.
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
    // The pattern refuses texts that strtold would otherwise accept, such as hex, "inf", "nan" or
    // trailing letters.
    if (!numberPattern().match(ascii).hasMatch())
        return std::nullopt;
    const std::string latin = ascii.trimmed().toStdString();
    // strtold reads "." in the C locale, which the program never changes.
    const long double value = std::strtold(latin.c_str(), nullptr);
    // An overflowing exponent such as 1e99999 makes strtold return infinity, which is refused
    // here.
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
    // Worked examples: "1.25e1" has 2 fraction digits and exponent 1, giving 1. "125e-2" has none
    // and exponent -2, giving 2. "1e-999" would give far more places and comes back as cap.
    return static_cast<int>(std::clamp<long long>(places, 0, cap));
}

namespace {

// numberText into `text`.
void appendNumberText(Text& text, long double value) {
    if (std::isnan(value)) {
        append(text, "NAN", 3);
        return;
    }
    if (std::isinf(value)) {
        if (value < 0)
            text.append('-');
        append(text, "INF", 3);
        return;
    }
    // Negative zero compares equal to 0 and is written as "0" here, before significand could keep
    // its sign.
    if (value == 0) {
        text.append('0');
        return;
    }
    const Significand s = significand(value);
    if (s.negative)
        text.append('-');
    // The exponent form starts at 1E15 and below 1E-5, so 0.00001 still prints plainly while
    // 0.000001 prints as 1E-6.
    if (s.exponent >= 15 || s.exponent < -5) {
        text.append(s.digits[0]);
        if (s.count > 1) {
            text.append('.');
            append(text, s.digits + 1, s.count - 1);
        }
        char exponent[24];
        exponent[0] = 'E';
        // Example: 1.5e-7 has digits 15 and exponent -7, and is written 1.5E-7.
        const char* end = std::to_chars(exponent + 1, exponent + sizeof exponent, s.exponent).ptr;
        append(text, exponent, end - exponent);
        return;
    }
    appendPlainDigits(text, s);
}

} // namespace

QString numberText(long double value) {
    Text text;
    appendNumberText(text, value);
    return latin(text);
}

int writeNumberText(double value, char* out) {
    Text text;
    appendNumberText(text, value);
    // The copy never exceeds kNumberTextChars. A double's text needs at most 22 characters, as in
    // -1.23456789012345E-308, so nothing is cut.
    const auto size = std::min<qsizetype>(text.size(), kNumberTextChars);
    std::memcpy(out, text.constData(), static_cast<size_t>(size));
    return static_cast<int>(size);
}

std::optional<QString> plainNumberText(long double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return QStringLiteral("0");
    const Significand s = significand(value);
    // Only large magnitudes are refused; small ones are written out in full by appendPlainDigits,
    // however many leading zeros that takes.
    if (s.exponent >= 15)
        return std::nullopt;
    Text text;
    if (s.negative)
        text.append('-');
    appendPlainDigits(text, s);
    return latin(text);
}

QString notANumberMessage(const QString& text) {
    return QStringLiteral("“%1”不是有效的数字").arg(quoted(text));
}

QString notAnIntegerMessage(const QString& text) {
    return QStringLiteral("“%1”不是有效的整数").arg(quoted(text));
}

} // namespace platform
