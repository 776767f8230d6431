/*
 * Checks that dates are written as zero-padded year-month-day and read back leniently. Surrounding
 * blanks, unpadded fields and full-width digits and hyphens are accepted, and any other text
 * yields no value. readDate turns a refusal into a runtime_error whose message quotes the input.
 */
#include "platform/dates.h"

#include <gtest/gtest.h>

TEST(Dates, ReadAndWrittenAsYearMonthDay) {
    EXPECT_EQ(platform::dateText(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
    struct Case {
        const char* text;
        QDate date;
    };
    const Case cases[] = {
        {"2026-3-7", QDate(2026, 3, 7)},
        {" 2026-03-07 ", QDate(2026, 3, 7)},
        {"２０２６－０３－０７", QDate(2026, 3, 7)}, // a Chinese input method in full-width mode
        {"2026－3-7", QDate(2026, 3, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::parseDate(QString::fromUtf8(c.text)), c.date) << c.text;
    // Refused: empty text, impossible days such as 30 February, other field orders or separators,
    // trailing characters, year zero and a second line.
    for (const char* bad : {"", "2026-02-30", "2026-13-40", "07/03/2026", "2026-03-07x",
                            "2026.03.07", "2026年3月7日", "0000-01-01", "2026-03-07\n1"})
        EXPECT_FALSE(platform::parseDate(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Dates, ReadDateRefusesWithTheChineseConversionMessage) {
    EXPECT_EQ(platform::readDate(QStringLiteral("2026-1-2")), QDate(2026, 1, 2));
    try {
        platform::readDate(QStringLiteral("2026-13-40"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "“2026-13-40”不是有效的日期");
    }
}
