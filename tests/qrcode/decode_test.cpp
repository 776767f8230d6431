// Our symbols read back by an independent decoder give the exact bytes: random payloads of
// every kind across all versions and levels, and structured-append series.

#include "decoder.h"
#include "qrcode/core/encoder.h"
#include "qrcode/core/segments.h"

#include "prepare.h"

#include <gtest/gtest.h>

#include <random>

using namespace qrcode;

namespace {

// The four single kinds come first so that random() % 4 in kMixed picks only among them; kContents
// counts the kinds and sizes modeOf.
enum Content { kDigits, kUpper, kAnyBytes, kShiftJis, kMixed, kContents };

// A Shift JIS double-byte character of the Kanji mode.
std::string kanjiCharacter(std::mt19937& random) {
    for (;;) {
        // Lead bytes span 0x81–0x9F or 0xE0–0xEB and trail bytes 0x40–0xFC; 0x7F is redrawn, and
        // after lead 0xEB the trail is capped at 0xBF to stay within 13 bits.
        const int lead = random() % 2 ? 0x81 + random() % 31 : 0xE0 + random() % 12;
        const int trail = 0x40 + random() % 0xBD;
        if (trail != 0x7F && (lead != 0xEB || trail <= 0xBF))
            return {static_cast<char>(lead), static_cast<char>(trail)};
    }
}

std::string randomText(Content content, int length, std::mt19937& random) {
    static const std::string upper = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    std::string text;
    // Each pass appends a whole run, which may overshoot the length; the resize below trims the
    // excess.
    while (static_cast<int>(text.size()) < length) {
        Content kind = content;
        if (content == kMixed)
            kind = static_cast<Content>(random() % 4);
        // Mixed content comes in runs, so that the analysis makes several segments.
        const int run = content == kMixed ? 1 + static_cast<int>(random() % 12) : 1;
        for (int i = 0; i < run; ++i) {
            switch (kind) {
            case kDigits:
                text += static_cast<char>('0' + random() % 10);
                break;
            case kUpper:
                text += upper[random() % upper.size()];
                break;
            case kShiftJis:
                text += kanjiCharacter(random);
                break;
            // Also serves kAnyBytes: any of the 256 byte values, zero included.
            default:
                text += static_cast<char>(random() % 256);
                break;
            }
        }
    }
    // Keep Kanji pairs whole when cutting to length.
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Walks the analysis's segments over the whole data, counting them; this relies on NextSegment
// returning a nonzero length while bytes remain.
int segmentCount(const std::vector<std::uint8_t>& data, bool usejis, int version) {
    const SliceAnalysis analysis(data.data(), usejis, version);
    int segments = 0;
    const int length = static_cast<int>(data.size());
    for (int position = 0; position < length; ++segments)
        position += analysis.NextSegment(position, length - position).length;
    return segments;
}

// Compares the decoded payload with data[begin, end) and the decoded level letter with Eclevel,
// e.g. level 2 gives "Q".
void expectDecodes(const Encoder& encoder, int begin, int end) {
    const std::optional<qrtest::Decoded> decoded = qrtest::decodeMatrix(encoder.matrix());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->bytes, std::vector<std::uint8_t>(encoder.data().begin() + begin,
                                                        encoder.data().begin() + end));
    EXPECT_EQ(decoded->ecLevel, std::string(1, "LMQH"[encoder.Eclevel()]));
}

TEST(Decoder, RandomPayloadsInEveryVersionAndLevel) {
    std::mt19937 random(20240601);
    int multiSegment = 0;
    for (int version = kMinVersion; version <= kMaxVersion; ++version) {
        for (int level = 0; level < kLevels; ++level) {
            // A running index that sets the content, the analysis, the fixed mode and the mask.
            // For example, combination 12 gives content 2 (kAnyBytes), usejis true since (12 / 5)
            // % 2 = 0, no fixed mode since 12 % 7 ≠ 0, and mask (12 / 3) % 8 = 4.
            const int combination = (version - 1) * kLevels + level;
            const auto content = static_cast<Content>(combination % kContents);
            // usejis flips every kContents combinations, but mixed content always has it on, so
            // that its runs can become separate segments.
            const bool usejis = content == kMixed || (combination / kContents) % 2 == 0;
            // Every seventh symbol in the fixed mode its content needs; every third with a
            // fixed mask.
            const int modeOf[kContents] = {kNumeric, kAlphanumeric, kByte, kKanji, -1};
            const int emode = combination % 7 == 0 ? modeOf[content] : -1;
            const int mask = combination % 3 == 0 ? (combination / 3) % 8 : -1;

            Encoder encoder;
            encoder.setVersion(version);
            encoder.setEclevel(level);
            encoder.setUsejis(usejis);
            encoder.setEmode(emode);
            encoder.setMasktype(mask);
            encoder.setBinaryOperation(false);
            // The mode whose capacity sizes the text: the fixed mode if one is set; under the
            // Shift JIS analysis the content's own mode for single-kind contents; otherwise bytes.
            const int analysed = emode >= 0 ? emode
                                 : usejis && content != kAnyBytes && content != kMixed
                                     ? modeOf[content]
                                     : kByte;
            int length = versionRecord(version).levels[level].capacity[analysed];
            // Picks a length between half the capacity and the full capacity, e.g. capacity 20
            // gives 10 + (0…10).
            length = length / 2 + static_cast<int>(random() % (length / 2 + 1));
            // Kanji capacity counts characters of two bytes each.
            if (analysed == kKanji)
                length *= 2;
            SCOPED_TRACE(testing::Message()
                         << "version " << version << " level " << level << " content " << content
                         << " usejis " << usejis << " emode " << emode << " mask " << mask);
            // Under the Shift JIS analysis a text costs what its segments cost, which may be a
            // little more than one segment of its mode: shorten until it fits.
            const bool segmented = usejis && emode < 0;
            for (;;) {
                if (qrtest::encodeFirst(encoder, randomText(content, length, random)))
                    break;
                ASSERT_TRUE(segmented) << "length " << length;
                // Shrinks by a tenth each try, e.g. 100, 90, 81; the empty text still encodes.
                length = length * 9 / 10;
            }
            // A fixed mask must be reported back, and with automatic masking the reported mask
            // must not be -1.
            EXPECT_EQ(encoder.MasktypeR() == mask, mask >= 0);
            // Counts mixed symbols that became more than two segments; the check at the end
            // requires over 20 of them.
            if (content == kMixed && segmentCount(encoder.data(), usejis, version) > 2)
                ++multiSegment;
            expectDecodes(encoder, 0, encoder.Len());
        }
    }
    EXPECT_GT(multiSegment, 20);
}

// GBK text as the invoice encodes it, Kanji-looking pairs with the Shift JIS analysis on and
// off, escapes, and the empty text.
TEST(Decoder, TypicalTexts) {
    struct Case {
        std::string code;
        int version;
        int level;
        bool usejis;
    };
    const Case cases[] = {
        {"\xB7\xA2\xC6\xB1\xB4\xFA\xC2\xEB:144001900111,\xBD\xF0\xB6\xEE:1234.50", 10, 1, false},
        {"\x93\x5F\xE4\xAA\x88\x9F ABC 123", 2, 3, true},
        {"\x93\x5F\xE4\xAA\x88\x9F ABC 123", 2, 3, false},
        {"~00FF~ and ~~", 1, 0, false},
        // Past 0xEBBF a Kanji value would need 14 bits: these stay bytes.
        {"\xEB\xBF\xEB\xC0\xEB\xFC", 1, 0, true},
        {"", 1, 3, true},
        {"", 40, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Encoder encoder;
        encoder.setVersion(c.version);
        encoder.setEclevel(c.level);
        encoder.setUsejis(c.usejis);
        // Even the empty text must encode, in the smallest and the largest version.
        ASSERT_TRUE(qrtest::encodeFirst(encoder, c.code));
        expectDecodes(encoder, 0, encoder.Len());
    }
}

TEST(Decoder, StructuredAppendSeries) {
    std::mt19937 random(5);
    Encoder encoder;
    encoder.setBinaryOperation(false);
    encoder.setVersion(3);
    encoder.setEclevel(1);
    encoder.setMode(qrConnect);
    encoder.setCount(5);
    qrtest::prepare(encoder, randomText(kAnyBytes, 150, random));
    // prepare must keep the requested five symbols for 150 bytes in version 3-M.
    ASSERT_EQ(encoder.Count(), 5);
    int parity = 0;
    // The series parity is the XOR of every data byte; the decoder reports it as the sequence id
    // in decimal.
    for (std::uint8_t byte : encoder.data())
        parity ^= byte;
    EXPECT_EQ(encoder.Parity(), parity);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(encoder.EncodeSymbol(k));
        const std::optional<qrtest::Decoded> decoded = qrtest::decodeMatrix(encoder.matrix());
        ASSERT_TRUE(decoded.has_value());
        // The decoder numbers symbols from 0, while EncodeSymbol numbers them from 1.
        EXPECT_EQ(decoded->sequenceIndex, k - 1);
        EXPECT_EQ(decoded->sequenceSize, 5);
        EXPECT_EQ(decoded->sequenceId, std::to_string(parity));
        // split holds Count + 1 boundaries; symbol k carries data[split[k - 1], split[k]).
        const int begin = encoder.series().split[static_cast<std::size_t>(k - 1)];
        const int end = encoder.series().split[static_cast<std::size_t>(k)];
        EXPECT_EQ(decoded->bytes, std::vector<std::uint8_t>(encoder.data().begin() + begin,
                                                            encoder.data().begin() + end));
    }
}

// A plain series: independent symbols without a structured-append header.
TEST(Decoder, PlainSeries) {
    Encoder encoder;
    encoder.setMode(qrPlus);
    encoder.setCount(20);
    qrtest::prepare(encoder, std::string(40, 'q') + "\xB0\xA1" + std::string(40, 'r'));
    // prepare must not turn the plain series into another mode; the loop then runs over whatever
    // Count prepare settled on.
    ASSERT_EQ(encoder.Mode(), qrPlus);
    for (int k = 1; k <= encoder.Count(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(encoder.EncodeSymbol(k));
        const std::optional<qrtest::Decoded> decoded = qrtest::decodeMatrix(encoder.matrix());
        ASSERT_TRUE(decoded.has_value());
        // With no structured-append header, the decoder reports no sequence position.
        EXPECT_EQ(decoded->sequenceIndex, -1);
        const int begin = encoder.series().split[static_cast<std::size_t>(k - 1)];
        const int end = encoder.series().split[static_cast<std::size_t>(k)];
        EXPECT_EQ(decoded->bytes, std::vector<std::uint8_t>(encoder.data().begin() + begin,
                                                            encoder.data().begin() + end));
    }
}

} // namespace
