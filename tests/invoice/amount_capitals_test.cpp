/*
 * Checks AmountToCapitals, which spells an amount text in Chinese capital numerals, against tables
 * of amounts and their expected capitals. The tables cover plain amounts and texts a person might
 * type outside the plain form. They also cover texts that are no amount and must give kNoAmount,
 * and digit runs too long for any fixed-width number.
 */
#include "invoice/amount_capitals.h"

#include <gtest/gtest.h>

using invoice::AmountToCapitals;

namespace {

// One table row: the amount as UTF-8 text and the capitals it must give. Both are read with
// fromUtf8 so that the Chinese characters of the literals come through intact.
struct Case {
    const char* amount;
    const char* capitals;
};

// Runs every row and streams the amount in quotes into a failure, so that a blank or padded amount
// can be seen in the report.
void expectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(AmountToCapitals(QString::fromUtf8(c.amount)), QString::fromUtf8(c.capitals))
            << '"' << c.amount << '"';
    }
}

} // namespace

TEST(AmountToCapitals, PlainAmounts) {
    expectCases({
        {"", "整"},
        {"0", "圆整"},
        {"0.00", "圆整"},
        {"0.5", "圆伍角"},
        {"0.05", "圆零伍分"},
        {".5", "伍角"},
        {"5.", "伍圆整"},
        {"1.05", "壹圆零伍分"},
        {"1.50", "壹圆伍角"},
        {"10", "壹拾圆整"},
        {"10.50", "壹拾圆伍角"},
        {"10.05", "壹拾圆零伍分"},
        {"101", "壹佰零壹圆整"},
        {"1010", "壹仟零壹拾圆整"},
        {"10005", "壹万零伍圆整"},
        {"100000", "壹拾万圆整"},
        {"101000", "壹拾万零壹仟圆整"},
        {"1000001", "壹佰万零壹圆整"},
        {"1200000", "壹佰贰拾万圆整"},
        {"20030.09", "贰万零叁拾圆零玖分"},
        {"60006.6", "陆万零陆圆陆角"},
        {"100000000", "壹亿圆整"},
        {"100010000", "壹亿零壹万圆整"},
        {"1000000000", "壹拾亿圆整"},
        {"1234567890.12", "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾圆壹角贰分"},
        {"9999999999.99", "玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分"},
    });
}

// Texts outside the plain form: what a person reading them would write, never a failure.
TEST(AmountToCapitals, TextsOutsideThePlainForm) {
    // Rounding goes to the fen: 12.346 rounds up to 叁角伍分 while 12.344 keeps 肆分, and 9.995 carries
    // through every place into 壹拾圆整. Full-width digits, point and minus read as their ASCII forms.
    expectCases({
        {"-12.5", "负壹拾贰圆伍角"},
        {"+12.5", "壹拾贰圆伍角"},
        {"-0.00", "圆整"},
        {" 12 ", "壹拾贰圆整"},
        {"007", "柒圆整"},
        {"00000", "圆整"},
        {"000.50", "圆伍角"},
        {"12.346", "壹拾贰圆叁角伍分"},
        {"12.344", "壹拾贰圆叁角肆分"},
        {"9.995", "壹拾圆整"},
        {".999", "壹圆整"},
        {"10000000000", "壹佰亿圆整"},
        {"1000000000000", "壹万亿圆整"},
        {"12000500000000.1", "壹拾贰万零伍亿圆壹角"},
        {"１２．５", "壹拾贰圆伍角"},
        {"－３", "负叁圆整"},
    });
}

// No amount is spelt as one: these say so, and never leave the capitals empty.
TEST(AmountToCapitals, TextsThatAreNoAmountSaySo) {
    // Grouping commas, exponents, units, a second point, a lone sign or point and control
    // characters are all refused.
    for (const char* text : {"abc", "1,234.50", "1.2.3", "-", "+", ".", "-.", "12元", "1E15",
                             "1e-7", "INF", "NAN", "1。5", "12\u0001"}) {
        EXPECT_EQ(AmountToCapitals(QString::fromUtf8(text)), QString::fromUtf16(invoice::kNoAmount))
            << '"' << text << '"';
    }
}

TEST(AmountToCapitals, VeryLongTextsGiveATextWithoutFailing) {
    // Two runs of 100000 nines around a point: the fraction rounds up and carries through the
    // whole integer part.
    const QString digits(100000, u'9');
    const QString capitals = AmountToCapitals(digits + u'.' + digits);
    EXPECT_TRUE(capitals.startsWith(QStringLiteral("壹"))); // rounded up past all the nines
    EXPECT_TRUE(capitals.endsWith(QStringLiteral("圆整")));
    EXPECT_EQ(AmountToCapitals(QString(100000, u'x')), QString::fromUtf16(invoice::kNoAmount));
}
