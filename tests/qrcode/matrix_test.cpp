// Codewords to the module matrix: error correction, interleaving, function patterns, masks
// and the penalty rule, format and version information.

#include "qrcode/core/encoder.h"
#include "qrcode/core/error_correction.h"
#include "qrcode/core/mask.h"
#include "qrcode/core/placement.h"

#include "prepare.h"

#include <gtest/gtest.h>

#include <random>

using namespace qrcode;

namespace {

// "X" dark, anything else light.
ModuleMatrix fromArt(const std::vector<std::string>& rows) {
    ModuleMatrix matrix;
    matrix.clear(static_cast<int>(rows.size()));
    for (int r = 0; r < matrix.size(); ++r) {
        for (int c = 0; c < matrix.size(); ++c)
            matrix.setDark(r, c, rows[r][c] == 'X');
    }
    return matrix;
}

// "X" dark function cell, "o" light function cell, "." data cell.
std::vector<std::string> functionArt(const ModuleMatrix& matrix) {
    std::vector<std::string> rows;
    for (int r = 0; r < matrix.size(); ++r) {
        std::string row;
        for (int c = 0; c < matrix.size(); ++c)
            row += !matrix.isFunction(r, c) ? '.' : matrix.dark(r, c) ? 'X' : 'o';
        rows.push_back(row);
    }
    return rows;
}

TEST(PlaceFunctionPatterns, Version1) {
    ModuleMatrix matrix;
    PlaceFunctionPatterns(matrix, 1);
    const std::vector<std::string> expected = {
        "XXXXXXXoo....oXXXXXXX", //
        "XoooooXoo....oXoooooX", //
        "XoXXXoXoo....oXoXXXoX", //
        "XoXXXoXoo....oXoXXXoX", //
        "XoXXXoXoo....oXoXXXoX", //
        "XoooooXoo....oXoooooX", //
        "XXXXXXXoXoXoXoXXXXXXX", //
        "ooooooooo....oooooooo", //
        "ooooooXoo....oooooooo", //
        "......o..............", //
        "......X..............", //
        "......o..............", //
        "......X..............", //
        "ooooooooo............", //
        "XXXXXXXoo............", //
        "XoooooXoo............", //
        "XoXXXoXoo............", //
        "XoXXXoXoo............", //
        "XoXXXoXoo............", //
        "XoooooXoo............", //
        "XXXXXXXoo............", //
    };
    EXPECT_EQ(functionArt(matrix), expected);
}

// Alignment patterns everywhere the centre list meets itself, except on the finders.
TEST(PlaceFunctionPatterns, AlignmentPatterns) {
    struct Case {
        int version;
        std::vector<std::pair<int, int>> placed;
    };
    const Case cases[] = {
        {2, {{18, 18}}},
        {7, {{6, 22}, {22, 6}, {22, 22}, {22, 38}, {38, 22}, {38, 38}}},
    };
    ModuleMatrix matrix;
    for (const Case& example : cases) {
        PlaceFunctionPatterns(matrix, example.version);
        for (auto [row, column] : example.placed) {
            SCOPED_TRACE(testing::Message() << example.version << ": " << row << ", " << column);
            EXPECT_TRUE(matrix.dark(row, column));
            EXPECT_FALSE(matrix.dark(row - 1, column));
            EXPECT_FALSE(matrix.dark(row + 1, column + 1));
            EXPECT_TRUE(matrix.dark(row - 2, column + 2));
            EXPECT_TRUE(matrix.dark(row + 2, column - 1));
            EXPECT_TRUE(matrix.isFunction(row + 2, column + 2));
        }
        // Centres on the finders are passed over: the three finders stay whole.
        const int s = matrix.size();
        for (auto [top, left] : {std::pair{0, 0}, std::pair{0, s - 7}, std::pair{s - 7, 0}}) {
            for (int r = 0; r < 7; ++r) {
                for (int c = 0; c < 7; ++c) {
                    const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
                    EXPECT_EQ(matrix.dark(top + r, left + c), ring != 2)
                        << top + r << ", " << left + c;
                }
            }
        }
    }
}

TEST(MakeErrorCorrection, KnownSymbols) {
    struct Case {
        std::string text;
        std::vector<int> codewords; // 16 data, then 10 error correction
    };
    const Case cases[] = {
        {"01234567",
         {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
          0x11, 0xEC, 0x11, 0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}},
        {"HELLO WORLD", {32, 91,  11, 120, 209, 114, 220, 77,  67,  64,  236, 17, 236,
                         17, 236, 17, 196, 35,  39,  119, 235, 215, 231, 226, 93, 23}},
    };
    for (const Case& c : cases) {
        Encoder encoder;
        encoder.setUsejis(true);
        encoder.setEclevel(1);
        ASSERT_TRUE(qrtest::encodeFirst(encoder, c.text));
        const std::span<const std::uint8_t> codewords = encoder.finalCodewords();
        EXPECT_EQ(std::vector<int>(codewords.begin(), codewords.end()), c.codewords) << c.text;
    }
}

// Version 5-Q: two blocks of 15 data codewords, two of 16; the 16th codewords of the longer
// blocks follow the 15th of all four.
TEST(InterleaveCodewords, Version5Q) {
    const LevelRecord& level = versionRecord(5).levels[2];
    std::array<std::uint8_t, 62> data{};
    std::array<std::uint8_t, 72> ec{};
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < ec.size(); ++i)
        ec[i] = static_cast<std::uint8_t>(100 + i);
    std::array<std::uint8_t, 134> out{};
    InterleaveCodewords(level, data.data(), ec.data(), out.data());
    const std::vector<int> head(out.begin(), out.begin() + 8);
    const std::vector<int> dataTail(out.begin() + 56, out.begin() + 62);
    const std::vector<int> ecHead(out.begin() + 62, out.begin() + 66);
    EXPECT_EQ(head, (std::vector<int>{0, 15, 30, 46, 1, 16, 31, 47}));
    EXPECT_EQ(dataTail, (std::vector<int>{14, 29, 44, 60, 45, 61}));
    EXPECT_EQ(ecHead, (std::vector<int>{100, 118, 136, 154}));
    EXPECT_EQ(out[133], 171);
}

// The penalty rule written plainly, cell by cell, to check the word-parallel scan against.
PenaltyScores referencePenalty(const ModuleMatrix& m) {
    const int s = m.size();
    PenaltyScores scores;
    for (int line = 0; line < s; ++line) {
        for (bool rows : {true, false}) {
            auto at = [&](int i) { return rows ? m.dark(line, i) : m.dark(i, line); };
            for (int i = 0; i < s;) {
                int j = i;
                while (j < s && at(j) == at(i))
                    ++j;
                if (j - i >= 5)
                    scores.runs += 3 + (j - i - 5);
                i = j;
            }
            const bool pattern[7] = {true, false, true, true, true, false, true};
            for (int i = 0; i + 7 <= s; ++i) {
                bool match = (i == 0 || !at(i - 1)) && (i + 7 == s || !at(i + 7));
                for (int k = 0; k < 7 && match; ++k)
                    match = at(i + k) == pattern[k];
                scores.finders += match ? 40 : 0;
            }
        }
    }
    int dark = 0;
    for (int r = 0; r < s; ++r) {
        for (int c = 0; c < s; ++c) {
            dark += m.dark(r, c) ? 1 : 0;
            if (r + 1 < s && c + 1 < s && m.dark(r, c) == m.dark(r + 1, c) &&
                m.dark(r, c) == m.dark(r, c + 1) && m.dark(r, c) == m.dark(r + 1, c + 1))
                scores.blocks += 3;
        }
    }
    scores.balance = 10 * (std::abs(dark * 100 / (s * s) - 50) / 5);
    return scores;
}

void expectScores(const PenaltyScores& actual, const PenaltyScores& expected) {
    EXPECT_EQ(actual.runs, expected.runs);
    EXPECT_EQ(actual.blocks, expected.blocks);
    EXPECT_EQ(actual.finders, expected.finders);
    EXPECT_EQ(actual.balance, expected.balance);
}

TEST(MaskPenalty, HandCountedMatrices) {
    struct Case {
        std::vector<std::string> art;
        PenaltyScores scores;
    };
    const Case cases[] = {
        // Ten runs of five (3 each), sixteen squares, no dark module.
        {{".....", ".....", ".....", ".....", "....."}, {30, 48, 0, 100}},
        // A checkerboard with one dark row: a run of seven, and dark-light-dark-dark-dark-
        // light-dark down every even column with the edge on both ends; 29 of 49 dark.
        {{"X.X.X.X", ".X.X.X.", "X.X.X.X", "XXXXXXX", "X.X.X.X", ".X.X.X.", "X.X.X.X"},
         {5, 0, 160, 10}},
    };
    for (const Case& c : cases)
        expectScores(penaltyScores(fromArt(c.art)), c.scores);
}

// Finder-like sequences need only one light module or the edge on each side.
TEST(MaskPenalty, FinderLikeSequences) {
    struct Case {
        std::string row; // row 0 of a 9 × 9 matrix, the rest light
        int finders;
    };
    const Case cases[] = {
        {"X.XXX.X..", 40},                   // at column 0, light after
        {"..X.XXX.X", 40},                   // at the far edge
        {".X.XXX.X.", 40}, {"X.XXX.XX.", 0}, // dark after
        {"XX.XXX.X.", 0},                    // dark before
        {"X.XX..X..", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> art(9, std::string(9, '.'));
        art[0] = c.row;
        EXPECT_EQ(penaltyScores(fromArt(art)).finders, c.finders) << c.row;
        // The same down a column.
        std::vector<std::string> turned(9, std::string(9, '.'));
        for (int i = 0; i < 9; ++i)
            turned[i][0] = c.row[i];
        EXPECT_EQ(penaltyScores(fromArt(turned)).finders, c.finders) << c.row << " turned";
    }
}

TEST(MaskPenalty, AgreesWithThePlainRuleOnRandomMatrices) {
    std::mt19937 random(7);
    // Sizes on both sides of the 64-column word boundaries, at several densities.
    for (int size : {7, 8, 12, 21, 25, 57, 63, 64, 65, 101, 127, 128, 129, 177}) {
        for (int darkPercent : {15, 50, 85}) {
            ModuleMatrix matrix;
            matrix.clear(size);
            for (int r = 0; r < size; ++r) {
                for (int c = 0; c < size; ++c)
                    matrix.setDark(r, c, static_cast<int>(random() % 100) < darkPercent);
            }
            SCOPED_TRACE(testing::Message() << "size " << size << ", " << darkPercent << "% dark");
            expectScores(penaltyScores(matrix), referencePenalty(matrix));
        }
    }
}

// The reference penalty of every mask of the symbol that `encoder` last made, measured before
// the format information is written.
std::array<int, 8> penaltiesBeforeFormatInfo(const Encoder& encoder) {
    ModuleMatrix unmasked;
    PlaceFunctionPatterns(unmasked, encoder.Version());
    PlaceData(unmasked, encoder.finalCodewords().data(),
              static_cast<int>(encoder.finalCodewords().size()));
    std::array<int, 8> penalties{};
    for (int mask = 0; mask < 8; ++mask) {
        ModuleMatrix masked = unmasked;
        ApplyMask(masked, mask);
        penalties[mask] = referencePenalty(masked).total();
        EXPECT_EQ(MaskPenalty(masked), penalties[mask]) << "mask " << mask;
    }
    return penalties;
}

// Automatic masking takes the first of the lowest penalties, measured before the format
// information is written.
TEST(SelectMask, FirstOfTheLowestPenalties) {
    Encoder encoder;
    for (int version : {1, 2, 7, 23}) {
        for (int i = 0; i < 12; ++i) {
            encoder.setVersion(version);
            encoder.setEclevel(i % 4);
            ASSERT_TRUE(qrtest::encodeFirst(encoder, "mask " + std::to_string(i)));
            const std::array<int, 8> penalties = penaltiesBeforeFormatInfo(encoder);
            EXPECT_EQ(encoder.MasktypeR(),
                      std::min_element(penalties.begin(), penalties.end()) - penalties.begin());
        }
    }
}

TEST(SelectMask, TiesGoToTheLowerMask) {
    struct Case {
        std::string text; // version 1-L
        int tiedWith;
        int chosen;
    };
    const Case cases[] = {
        {"T125", 2, 0}, {"T233", 6, 2}, {"T258", 5, 4}, {"T311", 6, 3}, {"T153", 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Encoder encoder;
        ASSERT_TRUE(qrtest::encodeFirst(encoder, c.text));
        const std::array<int, 8> penalties = penaltiesBeforeFormatInfo(encoder);
        EXPECT_EQ(penalties[c.chosen], penalties[c.tiedWith]);
        EXPECT_EQ(*std::min_element(penalties.begin(), penalties.end()), penalties[c.chosen]);
        EXPECT_EQ(encoder.MasktypeR(), c.chosen);
    }
}

// The 15 format bits as read down column 8 (rows 0–5, 7, 8, then the last seven rows).
int formatWordInColumn8(const ModuleMatrix& matrix) {
    const int s = matrix.size();
    const int rows[15] = {0, 1, 2, 3, 4, 5, 7, 8, s - 7, s - 6, s - 5, s - 4, s - 3, s - 2, s - 1};
    int word = 0;
    for (int i = 0; i < 15; ++i)
        word |= matrix.dark(rows[i], 8) ? 1 << i : 0;
    return word;
}

// The 18 version bits of the block above the bottom left finder, and of its transpose.
std::pair<int, int> versionWords(const ModuleMatrix& matrix) {
    const int s = matrix.size();
    int lower = 0;
    int upper = 0;
    for (int i = 0; i < 18; ++i) {
        lower |= matrix.dark(s - 11 + i % 3, i / 3) ? 1 << i : 0;
        upper |= matrix.dark(i / 3, s - 11 + i % 3) ? 1 << i : 0;
    }
    return {lower, upper};
}

TEST(PlaceFormatInfo, FixedMaskAndVersionInformation) {
    Encoder encoder;
    encoder.setVersion(7);
    encoder.setEclevel(2);
    encoder.setMasktype(3);
    ASSERT_TRUE(qrtest::encodeFirst(encoder, "format"));
    EXPECT_EQ(encoder.MasktypeR(), 3);
    EXPECT_EQ(formatWordInColumn8(encoder.matrix()), formatWord(2, 3));
    EXPECT_EQ(versionWords(encoder.matrix()), std::make_pair(0x07C94, 0x07C94));
    EXPECT_TRUE(encoder.matrix().dark(encoder.modules() - 8, 8)); // the dark module
}

// Version 2 leaves 7 cells after the last codeword: data bit 0, coloured by the mask alone.
TEST(PlaceData, RemainderCellsCarryOnlyTheMask) {
    Encoder encoder;
    encoder.setVersion(2);
    encoder.setMasktype(1); // rows with i mod 2 = 0 inverted
    ASSERT_TRUE(qrtest::encodeFirst(encoder, "remainder"));
    // The zigzag ends going down columns 1 and 0, right cell first, above the separator of the
    // bottom left finder (row 17).
    const std::pair<int, int> remainder[7] = {{13, 0}, {14, 1}, {14, 0}, {15, 1},
                                              {15, 0}, {16, 1}, {16, 0}};
    const ModuleMatrix& matrix = encoder.matrix();
    for (auto [row, column] : remainder) {
        EXPECT_FALSE(matrix.isFunction(row, column));
        EXPECT_FALSE(matrix.dataBit(row, column)) << row << ", " << column;
        EXPECT_EQ(matrix.dark(row, column), row % 2 == 0) << row << ", " << column;
    }
}

} // namespace
