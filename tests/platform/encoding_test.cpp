/*
 * Checks the GB18030 conversions in both directions. Characters that GBK covers keep their
 * two-byte form, and characters outside it use four bytes. Invalid or truncated input gives no
 * value, and an unpaired surrogate is written as a question mark.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

using platform::fromGb18030;
using platform::toGb18030;

TEST(Encoding, GbkCharactersKeepTheirGbkBytesAndOthersRoundTrip) {
    struct Case {
        const char* utf8;
        QByteArray gb;
    };
    const Case cases[] = {
        {"abc 123", "abc 123"},
        {"现金", "\xCF\xD6\xBD\xF0"},
        {"€", "\xA2\xE3"},          // GBK's own euro
        {"𠀀", "\x95\x32\x82\x36"}, // outside GBK: four bytes
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        // Every case must hold both when encoding and when decoding.
        EXPECT_EQ(toGb18030(text), c.gb) << c.utf8;
        EXPECT_EQ(fromGb18030(c.gb), text) << c.utf8;
    }
}

TEST(Encoding, InvalidBytesAreRefusedAndLoneSurrogatesReplaced) {
    EXPECT_FALSE(fromGb18030(QByteArray("\xFF\xFF")).has_value());
    EXPECT_FALSE(fromGb18030(QByteArray("ab\x81")).has_value()); // cut-off lead byte
    EXPECT_EQ(toGb18030(QString(QChar(0xD800)) + QLatin1Char('x')), QByteArray("?x"));
}
