// The PBM text of the last split's symbols.

#include "qrcode/core/pbm.h"

#include "prepare.h"

#include <gtest/gtest.h>

using namespace qrcode;

namespace {

// Concatenates `unit` n times, giving an empty string for n of zero or less. Each PBM value is
// written as " 0" or " 1", so a row of 29 values is 58 characters.
std::string repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

// At magnification 1 the 21-module symbol gets four light modules on each side, so 4 + 21 + 4 = 29
// pixels each way, as the size line "29 29" states.
TEST(BuildPBM, OneSymbolAtOnePixel) {
    Encoder encoder;
    qrtest::prepare(encoder, "PBM");
    std::vector<std::string> lines;
    ASSERT_EQ(BuildPBM(encoder, 1, lines), 1);
    // Three header lines ("P1", the mode line, the size), then for the one symbol two empty lines
    // and its 29 pixel rows: 34 lines.
    ASSERT_EQ(lines.size(), 3U + 2 + 29);
    EXPECT_EQ(lines[0], "P1");
    EXPECT_EQ(lines[1], "Single Mode (Count = 1)");
    EXPECT_EQ(lines[2], "29 29");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    const std::string light = repeat(" 0", 29);
    for (int i : {0, 1, 2, 3, 25, 26, 27, 28})
        EXPECT_EQ(lines[5 + i], light) << i;
    // Module rows between four light values on each side, the finders' top row first.
    EXPECT_EQ(lines[9].substr(0, 24), repeat(" 0", 4) + repeat(" 1", 7) + " 0");
    for (int r = 0; r < 21; ++r) {
        std::string expected = repeat(" 0", 4);
        for (int c = 0; c < 21; ++c)
            expected += encoder.matrix().dark(r, c) ? " 1" : " 0";
        EXPECT_EQ(lines[9 + r], expected + repeat(" 0", 4)) << r;
    }
}

// At magnification 2 every module becomes 2×2 pixels, so 29 × 2 = 58 pixels. Each line then holds
// 58 values of two characters each.
TEST(BuildPBM, MagnifiedModules) {
    Encoder encoder;
    qrtest::prepare(encoder, "PBM");
    std::vector<std::string> lines;
    ASSERT_EQ(BuildPBM(encoder, 2, lines), 1);
    EXPECT_EQ(lines[2], "58 58");
    ASSERT_EQ(lines.size(), 3U + 2 + 58);
    for (std::size_t i = 5; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 2U * 58);
    // Every module two values wide and two lines high.
    for (int r = 0; r < 21; ++r) {
        const std::string& line = lines[static_cast<std::size_t>(5 + 8 + 2 * r)];
        EXPECT_EQ(line, lines[static_cast<std::size_t>(5 + 8 + 2 * r + 1)]);
        for (int c = 0; c < 21; ++c) {
            const std::string value = encoder.matrix().dark(r, c) ? " 1" : " 0";
            // Module column c starts at pixel 8 + 2c, which is character 2 × (8 + 2c). The four
            // characters there cover its two pixels, for example characters 16–19 for c = 0.
            EXPECT_EQ(line.substr(static_cast<std::size_t>(2 * (8 + 2 * c)), 4), value + value);
        }
    }
}

// Each case checks the symbol count BuildPBM returns and the mode line. The mode line is written
// even when encoding fails and no symbol follows.
TEST(BuildPBM, SeriesAndFailures) {
    struct Case {
        std::string code;
        int mode;
        int count;
        std::string modeLine;
        int symbols;
    };
    const Case cases[] = {
        {"ABCDEFGHI", qrConnect, 3, "Connect Mode (Count = 3)", 3},
        {"ABCDEFGHI", qrPlus, 3, "Plus Mode (Count = 3)", 3},
        // 1-L holds 17 bytes: the header alone.
        {std::string(18, 'x'), qrSingle, 1, "Single Mode (Count = 1)", 0},
        // The boundary moves back before B0A1: 15 bytes fit beside the 20-bit header, the
        // second symbol's 17 do not.
        {std::string(15, 'x') + "\xB0\xA1" + std::string(15, 'y'), qrConnect, 2,
         "Connect Mode (Count = 2)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modeLine);
        Encoder encoder;
        encoder.setCount(c.count);
        encoder.setMode(c.mode);
        qrtest::prepare(encoder, c.code);
        std::vector<std::string> lines;
        EXPECT_EQ(BuildPBM(encoder, 1, lines), c.symbols);
        EXPECT_EQ(lines[1], c.modeLine);
        // Each symbol adds 31 lines: two empty ones and 29 pixel rows. A failed split leaves only
        // the three header lines.
        ASSERT_EQ(lines.size(), 3U + static_cast<std::size_t>(c.symbols) * (2 + 29));
        for (int k = 0; k < c.symbols; ++k) {
            EXPECT_EQ(lines[static_cast<std::size_t>(3 + k * 31)], "");
            EXPECT_EQ(lines[static_cast<std::size_t>(4 + k * 31)], "");
        }
    }
}

// BuildPBM leaves nothing behind in the encoder that changes its next output, so a second call at
// magnification 3 repeats the first line for line.
TEST(BuildPBM, ReadingTwiceGivesTheSameLines) {
    Encoder encoder;
    qrtest::prepare(encoder, "twice");
    std::vector<std::string> first;
    std::vector<std::string> second;
    BuildPBM(encoder, 3, first);
    BuildPBM(encoder, 3, second);
    EXPECT_EQ(first, second);
}

} // namespace
