/*
 * Tests totalOfLines, which takes four line texts and returns either the sum as plain decimal text
 * or an error that quotes the offending text. The cases show what is accepted. Empty lines count
 * as zero, full-width digits and minus signs are read, and exponent input is allowed, but the
 * total is never written with an exponent and has no binary-fraction noise. A total whose
 * magnitude reaches 1E15, or becomes infinite, is refused. The last test checks random sums of
 * whole fen against exact integer arithmetic.
 */
#include "invoice/total.h"

#include <gtest/gtest.h>

using invoice::totalOfLines;

namespace {

// Converts four UTF-8 literals into the array of QString that totalOfLines takes.
std::array<QString, 4> lines(const char* a, const char* b, const char* c, const char* d) {
    return {QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c), QString::fromUtf8(d)};
}

} // namespace

TEST(Total, SumsTheLinesAsTypedWithoutNoise) {
    struct Case {
        std::array<const char*, 4> amounts;
        const char* total;
    };
    // Trailing zeros are dropped ("1.10" plus "2.20" gives "3.3"). Huge terms that cancel, such as
    // ±1e4932, still leave 0.5. Fifteen significant digits are kept, so 123456789.123456789 rounds
    // to 123456789.123457.
    const Case cases[] = {
        {{"0", "0", "0", "0"}, "0"},
        {{"", "", "", ""}, "0"},
        {{"12.5", "", "", ""}, "12.5"},
        {{"0.1", "0.2", "0", "0"}, "0.3"},
        {{"0.1", "0.2", "-0.3", "0"}, "0"},
        {{"-0.1", "0", "0", "0"}, "-0.1"},
        {{"1.10", "2.20", "0", "0"}, "3.3"},
        {{"１２．５", "－２", "0", "0"}, "10.5"},
        {{"1e2", "0.25", "0", "0"}, "100.25"},
        {{"1.005e1", "0", "0", "0"}, "10.05"},
        {{"0.000001", "0", "0", "0"}, "0.000001"}, // small, yet no exponent
        {{"1e-20", "0", "0", "0"}, "0"},           // past the fifteenth decimal
        {{"123456789.123456789", "0", "0", "0"}, "123456789.123457"},
        {{"99999999999999.99", "0.01", "0", "0"}, "100000000000000"},
        {{"999999999999999", "0", "0", "0"}, "999999999999999"},
        {{"1e4932", "-1e4932", "0.5", "0"}, "0.5"},
    };
    for (const Case& c : cases) {
        const auto result =
            totalOfLines(lines(c.amounts[0], c.amounts[1], c.amounts[2], c.amounts[3]));
        EXPECT_EQ(result.text, QString::fromUtf8(c.total)) << c.total;
        // A success carries an empty error as well as the text.
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    }
}

// Nothing infinite or exponent-shaped reaches the total; the first text at fault is named.
TEST(Total, RefusesTextsAndSumsThatAreNoPlainAmount) {
    struct Case {
        std::array<const char*, 4> amounts;
        const char* error;
    };
    // "85O" is named rather than "x" because it is the first bad line. When valid lines sum to
    // 1E15 or to infinity, the error quotes the sum in exponent form.
    const Case cases[] = {
        {{"85O", "x", "0", "0"}, "“85O”不是有效的数字"},
        {{"0", "-", "0", "0"}, "“-”不是有效的数字"},
        {{"0", "0", "0", "."}, "“.”不是有效的数字"},
        {{"1,000", "0", "0", "0"}, "“1,000”不是有效的数字"},
        {{"inf", "0", "0", "0"}, "“inf”不是有效的数字"},
        {{"999999999999999", "1", "0", "0"}, "“1E15”不是有效的数字"},
        {{"999999999999999.9", "0", "0", "0"}, "“1E15”不是有效的数字"},
        {{"-999999999999999.9", "0", "0", "0"}, "“-1E15”不是有效的数字"},
        {{"1e20", "0", "0", "0"}, "“1E20”不是有效的数字"},
        {{"1e4932", "1e4932", "0", "0"}, "“INF”不是有效的数字"},
        {{"-1e4932", "-1e4932", "0", "0"}, "“-INF”不是有效的数字"},
    };
    for (const Case& c : cases) {
        const auto result =
            totalOfLines(lines(c.amounts[0], c.amounts[1], c.amounts[2], c.amounts[3]));
        // A refusal leaves no text at all, not even an empty one.
        EXPECT_FALSE(result.text.has_value()) << c.error;
        EXPECT_EQ(result.error, QString::fromUtf8(c.error));
    }
}

// Sums of amounts in fen, checked against whole-number arithmetic.
TEST(Total, AmountsInFenAddUpExactly) {
    // Renders fen as yuan in the format the total uses. For 1050, a/100 is 10 and a%100 is 50,
    // giving "10.50", which is chopped to "10.5". The value 200 gives "2", and -5 gives "-0.05".
    const auto text = [](long long fen) {
        const QString sign = fen < 0 ? QStringLiteral("-") : QString();
        const long long a = fen < 0 ? -fen : fen;
        QString t = sign + QString::number(a / 100);
        if (a % 100 != 0) {
            t += u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
            if (t.endsWith(u'0'))
                t.chop(1);
        }
        return t;
    };
    unsigned long long state = 12345;
    // A linear congruential step with a fixed seed, so every run draws the same amounts. The
    // result lies in [-range/2, range/2).
    const auto next = [&state](long long range) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<long long>((state >> 20) % static_cast<unsigned long long>(range)) -
               range / 2;
    };
    for (int i = 0; i < 5000; ++i) {
        // Even rounds use small amounts. Odd rounds go up to ±1E14 fen per line, so four lines
        // stay below 4E12 yuan, well under the 1E15 limit.
        const long long range = i % 2 == 0 ? 100000 : 200000000000000LL; // up to 1E12 yuan
        long long fen[4];
        for (long long& f : fen)
            f = next(range);
        const auto result = totalOfLines({text(fen[0]), text(fen[1]), text(fen[2]), text(fen[3])});
        // ASSERT stops at the first mismatch and prints its four inputs.
        ASSERT_EQ(result.text, text(fen[0] + fen[1] + fen[2] + fen[3]))
            << text(fen[0]).toStdString() << " " << text(fen[1]).toStdString() << " "
            << text(fen[2]).toStdString() << " " << text(fen[3]).toStdString();
    }
}
