// Data bytes to data codewords: segments, bit streams, capacity and the fixed modes.

#include "qrcode/core/encoder.h"
#include "qrcode/core/segments.h"

#include "prepare.h"

#include <gtest/gtest.h>

using namespace qrcode;

namespace {

std::vector<Segment> segmentsOf(std::string_view text, bool usejis, int version) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const SliceAnalysis analysis(bytes, usejis, version);
    std::vector<Segment> segments;
    const int length = static_cast<int>(text.size());
    for (int position = 0;;) {
        const Segment segment = analysis.NextSegment(position, length - position);
        if (segment.length == 0)
            return segments;
        segments.push_back(segment);
        position += segment.length;
    }
}

TEST(NextSegment, MergesOrSeparatesRuns) {
    struct Case {
        std::string text;
        bool usejis;
        std::vector<Segment> segments;
    };
    const std::string digits20(20, '7');
    const Case cases[] = {
        {"0123456789", true, {{10, kNumeric}}},
        {"0123456789", false, {{10, kByte}}},
        // 24 + 30 = 54 bits apart against 46 together.
        {"123ABC", true, {{6, kAlphanumeric}}},
        // 30 + 24 + 13 = 67 apart against 46 together: the digits are absorbed.
        {"ABC123DEF", true, {{9, kAlphanumeric}}},
        // 30 + 81 + 13 = 124 apart against 140 together: the digits stand alone.
        {"ABC" + digits20 + "DEF", true, {{3, kAlphanumeric}, {20, kNumeric}, {3, kAlphanumeric}}},
        {"abc", true, {{3, kByte}}},
        {"abc", false, {{3, kByte}}},
        // Two digits after a byte run at the end cost more apart (28 + 21 against 36).
        {"ab12", true, {{4, kByte}}},
        {"ab" + digits20, true, {{2, kByte}, {20, kNumeric}}},
        {"", true, {}},
        // Kanji always stands alone, even where merging would be cheaper.
        {"\x88\x9f\x88\x9f"
         "A",
         true,
         {{4, kKanji}, {1, kAlphanumeric}}},
        {"1\x88\x9f", true, {{1, kNumeric}, {2, kKanji}}},
        {"\x88\x9f", false, {{2, kByte}}},
        // A lead byte without a trail byte, or with a bad one, is a byte.
        {"\x88", true, {{1, kByte}}},
        {"\x88\x20", true, {{2, kByte}}},
        // 0xEBC0 and up would need a 14th bit: not Kanji.
        {"\xEB\xBF", true, {{2, kKanji}}},
        {"\xEB\xC0", true, {{2, kByte}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(segmentsOf(c.text, c.usejis, 1), c.segments);
    }
}

TEST(SegmentBits, CostsPerClassAndVersion) {
    const SliceAnalysis v1(nullptr, true, 1);
    const SliceAnalysis v10(nullptr, true, 10);
    const SliceAnalysis v27(nullptr, true, 27);
    EXPECT_EQ(v1.SegmentBits(kNumeric, 10), 4 + 10 + 34);
    EXPECT_EQ(v1.SegmentBits(kNumeric, 5), 4 + 10 + 17);
    EXPECT_EQ(v1.SegmentBits(kAlphanumeric, 3), 4 + 9 + 17);
    EXPECT_EQ(v1.SegmentBits(kByte, 17), 4 + 8 + 136);
    EXPECT_EQ(v1.SegmentBits(kKanji, 4), 4 + 8 + 26);
    EXPECT_EQ(v10.SegmentBits(kByte, 213), 4 + 16 + 1704);
    EXPECT_EQ(v27.SegmentBits(kNumeric, 0), 4 + 14);
    EXPECT_EQ(v27.SegmentBits(kKanji, 2), 4 + 12 + 13);
}

// The data codewords of one symbol as a string of bits.
std::string bitsOf(std::span<const std::uint8_t> codewords) {
    std::string bits;
    for (std::uint8_t byte : codewords) {
        for (int i = 7; i >= 0; --i)
            bits += ((byte >> i) & 1) ? '1' : '0';
    }
    return bits;
}

std::string padCodewords(int n) {
    std::string bits;
    for (int i = 0; i < n; ++i)
        bits += i % 2 == 0 ? "11101100" : "00010001";
    return bits;
}

struct StreamCase {
    std::string text;
    bool usejis;
    int emode;
    std::string bits; // every data codeword of version 1-L
    int emodeR;
};

TEST(EncodeSymbol, BitStreams) {
    const StreamCase cases[] = {
        // One numeric segment: 0001, count 10, 012 345 678 in 10 bits each, 9 in 4 bits; then
        // the terminator, byte alignment and pad codewords.
        {"0123456789", true, -1,
         "0001"
         "0000001010"
         "0000001100"
         "0101011001"
         "1010100110"
         "1001"
         "0000"
         "0000" +
             padCodewords(12),
         kNumeric},
        {"0123456789", false, -1,
         "0100"
         "00001010"
         "00110000"
         "00110001"
         "00110010"
         "00110011"
         "00110100"
         "00110101"
         "00110110"
         "00110111"
         "00111000"
         "00111001"
         "0000" +
             padCodewords(7),
         kByte},
        // Alphanumeric pairs 45 × a + b in 11 bits, a last single in 6 bits.
        {"AC-", true, -1,
         "0010"
         "000000011"
         "00111001110"
         "101001"
         "0000"
         "000000" +
             padCodewords(14),
         kAlphanumeric},
        // Kanji 0x935F: (0x93 − 0x81) × 0xC0 + (0x5F − 0x40) = 0xD9F; 0xE4AA:
        // (0xE4 − 0xC1) × 0xC0 + (0xAA − 0x40) = 0x1AAA.
        {"\x93\x5F\xE4\xAA", true, -1,
         "1000"
         "00000010"
         "0110110011111"
         "1101010101010"
         "0000"
         "000000" +
             padCodewords(13),
         kKanji},
        // Fixed mode: one segment in the mode given, whatever the text.
        {"123", false, 1,
         "0010"
         "000000011"
         "00000101111"
         "000011"
         "0000"
         "000000" +
             padCodewords(14),
         1},
        // An empty slice: only the terminator and pad codewords.
        {"", true, -1, "00000000" + padCodewords(18), -1},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.text);
        Encoder encoder;
        encoder.setUsejis(c.usejis);
        encoder.setEmode(c.emode);
        ASSERT_TRUE(qrtest::encodeFirst(encoder, c.text));
        EXPECT_EQ(bitsOf(encoder.dataCodewords()), c.bits);
        EXPECT_EQ(encoder.EmodeR(), c.emodeR);
    }
}

// Each symbol of a connected series starts with 0011, its number − 1, Count − 1 and the
// parity of the whole data; a plain series has no header.
TEST(EncodeSymbol, StructuredAppendHeader) {
    const std::string text = "ABCDEFGHI";
    int parity = 0;
    for (char c : text)
        parity ^= static_cast<unsigned char>(c);
    for (int mode : {qrConnect, qrPlus}) {
        Encoder encoder;
        encoder.setMode(mode);
        encoder.setCount(3);
        qrtest::prepare(encoder, text);
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " symbol " << k);
            ASSERT_TRUE(encoder.EncodeSymbol(k));
            const std::string bits = bitsOf(encoder.dataCodewords());
            std::string header = "0011";
            for (int i = 3; i >= 0; --i)
                header += (((k - 1) >> i) & 1) ? '1' : '0';
            header += "0010";
            for (int i = 7; i >= 0; --i)
                header += ((parity >> i) & 1) ? '1' : '0';
            const std::string byteSegment = "0100"
                                            "00000011";
            if (mode == qrConnect)
                EXPECT_EQ(bits.substr(0, 32), header + byteSegment);
            else
                EXPECT_EQ(bits.substr(0, 12), byteSegment);
        }
    }
}

// Capacity of the fixed version: exactly what the table says fits, one character more fails.
TEST(EncodeSymbol, CapacityOfEveryVersionLevelAndMode) {
    const std::string sample[4] = {"7", "A", "a", "\x88\x9f"}; // one character of each mode
    Encoder encoder;
    encoder.setBinaryOperation(false);
    for (int version = kMinVersion; version <= kMaxVersion; ++version) {
        for (int level = 0; level < kLevels; ++level) {
            for (int mode = kNumeric; mode <= kKanji; ++mode) {
                SCOPED_TRACE(testing::Message()
                             << "version " << version << " level " << level << " mode " << mode);
                encoder.setVersion(version);
                encoder.setEclevel(level);
                encoder.setEmode(mode);
                std::string text;
                for (int i = 0; i < versionRecord(version).levels[level].capacity[mode]; ++i)
                    text += sample[mode];
                EXPECT_TRUE(qrtest::encodeFirst(encoder, text));
                EXPECT_FALSE(qrtest::encodeFirst(encoder, text + sample[mode]));
            }
        }
    }
}

TEST(EncodeSymbol, FixedModeRefusesWhatItCannotHold) {
    struct Case {
        std::string text;
        int emode;
        bool fits;
    };
    const Case cases[] = {
        {"12A", kNumeric, false},
        {"AB", kAlphanumeric, true},
        {"Ab", kAlphanumeric, false},
        {"\xC1", kAlphanumeric, false},
        {"any \x01\xFF", kByte, true},
        {"\x88\x9f", kKanji, true},
        {"\x88\x9f\x88", kKanji, false},    // odd length
        {"\xA0\xA1", kKanji, false},        // not a Kanji lead byte
        {"\x88\x7F", kKanji, false},        // not a trail byte
        {"\xEB\xC0", kKanji, false},        // beyond 13 bits
        {"17 bytes 17 bytes", kByte, true}, // 1-L: 148 of 152 bits
        {"18 bytes, 18 bytes", kByte, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Encoder encoder;
        encoder.setEmode(c.emode);
        EXPECT_EQ(qrtest::encodeFirst(encoder, c.text), c.fits);
        EXPECT_EQ(encoder.EmodeR(), c.emode);
    }
}

} // namespace
