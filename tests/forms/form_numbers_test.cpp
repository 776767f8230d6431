#include "forms/form_numbers.h"

#include <gtest/gtest.h>

namespace {

using forms::NumberField;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// What a clerk types into a code or number field: read into a value with its width, or refused
// with a message that names the field and, for a wrong character, the character.
TEST(FormNumbers, TypedCodesAndNumbersAreReadOrRefusedNamingTheField) {
    struct Case {
        const char* typed;
        NumberField field;
        const char* kept; // nullptr: refused
        qint64 value;
        const char* says; // in the refusal
    };
    const Case cases[] = {
        {"00000012", NumberField::Number, "00000012", 12, nullptr},
        {"0000001２", NumberField::Number, "00000012", 12, nullptr}, // the input method's digit
        {"０００１", NumberField::First, "0001", 1, nullptr},
        {"12 ", NumberField::Number, "12", 12, nullptr},
        {"\u3000"
         "0110 ",
         NumberField::Code, "0110", 110, nullptr},
        {"999999999999999999", NumberField::Last, "999999999999999999", 999999999999999999,
         nullptr},
        {"144031900111", NumberField::Code, "144031900111", 144031900111, nullptr},
        {"0000001O", NumberField::Number, nullptr, 0, "发票号码只能由数字组成：“0000001O”中的“O”"},
        {"", NumberField::Number, nullptr, 0, "请填写发票号码。"},
        {"   ", NumberField::Code, nullptr, 0, "请填写发票代码。"},
        {"1234567890123456789", NumberField::Number, nullptr, 0, "发票号码最多 18 位数字"},
        {"1440319001112", NumberField::Code, nullptr, 0, "发票代码最多 12 位数字"},
        {"0000 0012", NumberField::First, nullptr, 0, "起始号码只能由数字组成"},
        {"-1", NumberField::Last, nullptr, 0, "终止号码只能由数字组成"},
        {"1.0", NumberField::Number, nullptr, 0, "“.”不是数字"},
        {"1e5", NumberField::Number, nullptr, 0, "“e”不是数字"},
        {"12\t3", NumberField::Number, nullptr, 0, "看不见的字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const forms::NumberReading reading = forms::readNumber(utf8(c.typed), c.field);
        ASSERT_EQ(reading.number.has_value(), c.kept != nullptr) << reading.error.toStdString();
        if (c.kept) {
            EXPECT_EQ(reading.number->text(), utf8(c.kept));
            EXPECT_EQ(reading.number->value, c.value);
            EXPECT_TRUE(reading.error.isEmpty());
        } else {
            EXPECT_TRUE(reading.error.contains(utf8(c.says))) << reading.error.toStdString();
        }
    }
}

// What the database holds counts as a number only when it is one as the program writes it.
TEST(FormNumbers, StoredNumbersCountOnlyAsPlainDigits) {
    for (const char* stored :
         {"0000001O", "0000001２", "12 ", " 12", "", "-1", "+1", "1234567890123456789"}) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(forms::storedNumber(utf8(stored)));
    }
    const auto n = forms::storedNumber(u"000000000000000012");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->value, 12);
    EXPECT_EQ(n->width, 18);
}

} // namespace
