#include "platform/numbers.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::numberText;
using platform::parseNumber;

TEST(Numbers, ParseNumberReadsPlainAndFullWidthFigures) {
    struct Case {
        const char* text;
        long double value;
    };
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

TEST(Numbers, PlainNumberTextNeverUsesAnExponent) {
    EXPECT_EQ(platform::plainNumberText(1.5e-7L), QStringLiteral("0.00000015"));
    EXPECT_EQ(platform::plainNumberText(-999999999999999.0L), QStringLiteral("-999999999999999"));
    EXPECT_EQ(platform::plainNumberText(-0.0L), QStringLiteral("0"));
    for (const long double refused : {999999999999999.9L, 1e15L, -1e300L, LDBL_MAX,
                                      std::numeric_limits<long double>::infinity(),
                                      std::numeric_limits<long double>::quiet_NaN()})
        EXPECT_FALSE(platform::plainNumberText(refused).has_value())
            << numberText(refused).toStdString();
}

TEST(Numbers, ConversionMessagesSpeakChinese) {
    EXPECT_EQ(platform::notANumberMessage(QStringLiteral("85O")),
              QStringLiteral("“85O”不是有效的数字"));
    EXPECT_EQ(platform::notAnIntegerMessage(QStringLiteral("1.5")),
              QStringLiteral("“1.5”不是有效的整数"));
}
