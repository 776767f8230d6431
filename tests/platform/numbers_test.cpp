/*
 * Pins the number conversions. parseNumber accepts plain decimal text in ASCII or full-width form
 * and refuses words, separators and overflow. decimalPlaces counts the places a text implies, up
 * to a cap. numberText writes any long double with at most 15 significant digits, switching to an
 * exponent when plain digits do not fit. plainNumberText writes the same digits without an
 * exponent, or refuses.
 */
#include "platform/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using platform::numberText;
using platform::parseNumber;

TEST(Numbers, ParseNumberReadsPlainAndFullWidthFigures) {
    struct Case {
        const char* text;
        long double value;
    };
    // Blanks, including the ideographic space, are trimmed; signs, a bare leading or trailing
    // point and leading zeros are allowed. 1e4932 is accepted because it stays below the long
    // double maximum checked further down.
    const Case cases[] = {
        {"12.5", 12.5L},     {" -3 ", -3},  {"+4", 4},       {".5", 0.5L},
        {"5.", 5},           {"1e3", 1000}, {"1E-2", 0.01L}, {"007", 7},
        {"１２．５", 12.5L}, {"－３", -3},  {"＋４", 4},     {"\u30008\u3000", 8},
        {"1e4932", 1e4932L}, // finite in long double
    };
    for (const Case& c : cases) {
        const auto value = parseNumber(QString::fromUtf8(c.text));
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

TEST(Numbers, ParseNumberRefusesWhatIsNoPlainNumber) {
    // Among the refusals, 1e99999 overflows, "85O" ends in a letter O rather than a zero, and
    // full-width text with an ASCII comma is refused like the ASCII form.
    for (const char* bad : {"",     " ",    "-",   ".",       "+",        "-.",    "1,000", "1 000",
                            "inf",  "-inf", "nan", "NAN",     "infinity", "0x10",  "1e",    "1e+",
                            "12元", "1。5", "--1", "1e99999", "85O",      "１,２", "1.2.3"})
        EXPECT_FALSE(parseNumber(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Numbers, DecimalPlacesCountWhatTheTextCarries) {
    struct Case {
        const char* text;
        int places;
    };
    // Places are fraction digits minus the exponent, floored at zero and capped at the second
    // argument. "1.25e1" gives 2 − 1 = 1, "125e-2" gives 0 + 2 = 2 and "1e5" would give −5, so it
    // gives 0. The two long cases both reach the cap of 15.
    const Case cases[] = {
        {"12", 0},
        {"12.5", 1},
        {"1.250", 3},
        {"1.25e1", 1},
        {"125e-2", 2},
        {"1e5", 0},
        {".05", 2},
        {"5.", 0},
        {"１．２５", 2},
        {"1e-99999999999999999999", 15},
        {"0.1234567890123456789", 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::decimalPlaces(QString::fromUtf8(c.text), 15), c.places) << c.text;
    // Text that is no number, or whose value overflows, gives no count at all rather than zero.
    for (const char* refused : {"x", "1e99999", "-"})
        EXPECT_FALSE(platform::decimalPlaces(QString::fromLatin1(refused), 15).has_value())
            << refused;
}

// Every value has a text: the shortest number text never fails, whatever reaches it.
TEST(Numbers, NumberTextWritesEveryValue) {
    constexpr long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        long double value;
        const char* text;
    };
    // Values round to 15 significant digits, so 0.1 + 0.2 comes out as 0.3. 0.00001 stays plain
    // while 1.5E-7 takes an exponent. 999999999999999.9 rounds up into 1E15 and so needs an
    // exponent too. Negative zero loses its sign, and infinities and NaN get fixed upper-case
    // words.
    const Case cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {12.5L, "12.5"},
        {-1234.56L, "-1234.56"},
        {0.1L + 0.2L, "0.3"},
        {100, "100"},
        {0.00001L, "0.00001"},
        {999999999999999, "999999999999999"},
        {999999999999999.9L, "1E15"},
        {1e20L, "1E20"},
        {1.5e-7L, "1.5E-7"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {LDBL_MAX, "1.18973149535723E4932"},
        {-LDBL_MAX, "-1.18973149535723E4932"},
        {std::numeric_limits<long double>::denorm_min(), "3.64519953188247E-4951"},
        {inf, "INF"},
        {-inf, "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

// A figure from the database is a double: its text is its exact value rounded to 15 digits as
// printf rounds it (ties to even), for sums of money and for any other double alike.
TEST(Numbers, NumberTextRoundsDoublesAsPrintfDoes) {
    // The reference prints with "%.14Le", which gives 15 significant digits, and reads the text
    // back. Both sides are then compared as values, so differences in spelling such as exponent
    // form do not matter.
    auto printfValue = [](double value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.14Le", static_cast<long double>(value));
        return std::strtold(buf, nullptr);
    };
    std::vector<double> values = {
        1234567890123455.0,
        1234567890123445.0,
        -1234567890123465.0, // ties at the 15th digit
        0.1 + 0.2,
        39858.97,
        1e-5,
        1.0000000000000002,
        9.9999999999999995e14,
        5e-324,
        std::numeric_limits<double>::max(),
        123456.785,
        0.015,
    };
    // The fixed seed keeps the 20000 rounds repeatable. Each round adds a random bit pattern when
    // it is finite, and an amount built from whole cents of at most 19999999.99.
    std::mt19937_64 random(18);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000000000)) /
                         100.0); // an amount in cents
    }
    for (const double value : values) {
        const QByteArray text = numberText(value).toLatin1();
        // Parsing numberText's output must give the very value printf's rounding gives, including
        // at ties, which round to even.
        EXPECT_EQ(std::strtold(text.constData(), nullptr), printfValue(value)) << text.constData();
    }
}

TEST(Numbers, PlainNumberTextNeverUsesAnExponent) {
    // Values numberText would give an exponent are written out in full here.
    EXPECT_EQ(platform::plainNumberText(1.5e-7L), QStringLiteral("0.00000015"));
    EXPECT_EQ(platform::plainNumberText(-999999999999999.0L), QStringLiteral("-999999999999999"));
    EXPECT_EQ(platform::plainNumberText(-0.0L), QStringLiteral("0"));
    // Refused: anything whose 15-digit rounding reaches 1E15 in magnitude, as 999999999999999.9
    // does, as well as infinities and NaN.
    for (const long double refused : {999999999999999.9L, 1e15L, -1e300L, LDBL_MAX,
                                      std::numeric_limits<long double>::infinity(),
                                      std::numeric_limits<long double>::quiet_NaN()})
        EXPECT_FALSE(platform::plainNumberText(refused).has_value())
            << numberText(refused).toStdString();
}

TEST(Numbers, ConversionMessagesSpeakChinese) {
    // The input appears in curly quotes ahead of a fixed phrase, and it is not cut when short.
    EXPECT_EQ(platform::notANumberMessage(QStringLiteral("85O")),
              QStringLiteral("“85O”不是有效的数字"));
    EXPECT_EQ(platform::notAnIntegerMessage(QStringLiteral("1.5")),
              QStringLiteral("“1.5”不是有效的整数"));
}
