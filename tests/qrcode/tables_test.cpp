// The standard's tables as the encoder carries them: spot values from the standard, and
// properties that tie the tables to each other and to the matrix.

#include "qrcode/core/galois_field.h"
#include "qrcode/core/module_matrix.h"
#include "qrcode/core/version_table.h"

#include <gtest/gtest.h>

using namespace qrcode;

namespace {

// One error-correction level of a version: its data codewords, its capacities and its two block
// kinds. A level with only one kind has {} as its second kind, and that is compared field by field
// with the table's second entry.
struct LevelCase {
    int version;
    int level;
    int dataCodewords;
    std::array<int, 4> capacity; // numeric, alphanumeric, byte, Kanji
    BlockKind first;
    BlockKind second;
};

TEST(VersionTable, MatchesTheStandardsValues) {
    // The block kinds add up to the data count: version 5 level 2 has 2 blocks with 15 data
    // codewords and 2 with 16, and 2·15 + 2·16 = 62.
    const LevelCase cases[] = {
        {1, 0, 19, {41, 25, 17, 10}, {1, 26, 19}, {}},
        {1, 1, 16, {34, 20, 14, 8}, {1, 26, 16}, {}},
        {1, 2, 13, {27, 16, 11, 7}, {1, 26, 13}, {}},
        {1, 3, 9, {17, 10, 7, 4}, {1, 26, 9}, {}},
        {2, 0, 34, {77, 47, 32, 20}, {1, 44, 34}, {}},
        {5, 2, 62, {144, 87, 60, 37}, {2, 33, 15}, {2, 34, 16}},
        {10, 0, 274, {652, 395, 271, 167}, {2, 86, 68}, {2, 87, 69}},
        {10, 1, 216, {513, 311, 213, 131}, {4, 69, 43}, {1, 70, 44}},
        {40, 0, 2956, {7089, 4296, 2953, 1817}, {19, 148, 118}, {6, 149, 119}},
        {40, 1, 2334, {5596, 3391, 2331, 1435}, {18, 75, 47}, {31, 76, 48}},
        {40, 3, 1276, {3057, 1852, 1273, 784}, {20, 45, 15}, {61, 46, 16}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " level " << c.level);
        const LevelRecord& level = versionRecord(c.version).levels[c.level];
        EXPECT_EQ(level.dataCodewords, c.dataCodewords);
        EXPECT_EQ(level.capacity, c.capacity);
        EXPECT_EQ(level.kinds[0].blocks, c.first.blocks);
        EXPECT_EQ(level.kinds[0].codewords, c.first.codewords);
        EXPECT_EQ(level.kinds[0].data, c.first.data);
        EXPECT_EQ(level.kinds[1].blocks, c.second.blocks);
        EXPECT_EQ(level.kinds[1].codewords, c.second.codewords);
        EXPECT_EQ(level.kinds[1].data, c.second.data);
    }
}

TEST(VersionTable, VersionFacts) {
    struct Case {
        int version;
        int modules;
        int totalCodewords;
        int remainderBits;
        std::array<int, 4> countWidths;
        std::vector<int> alignment;
        std::uint32_t versionInfo;
    };
    // Modules grow by 4 per version from 21, so version 7 has 17 + 4·7 = 45. The count widths
    // change at versions 10 and 27, and version information is 0 below version 7.
    const Case cases[] = {
        {1, 21, 26, 0, {10, 9, 8, 8}, {}, 0},
        {2, 25, 44, 7, {10, 9, 8, 8}, {6, 18}, 0},
        {6, 41, 172, 7, {10, 9, 8, 8}, {6, 34}, 0},
        {7, 45, 196, 0, {10, 9, 8, 8}, {6, 22, 38}, 0x07C94},
        {8, 49, 242, 0, {10, 9, 8, 8}, {6, 24, 42}, 0x085BC},
        {10, 57, 346, 0, {12, 11, 16, 10}, {6, 28, 50}, 0x0A4D3},
        {14, 73, 581, 3, {12, 11, 16, 10}, {6, 26, 46, 66}, 0x0E60D},
        {21, 101, 1156, 4, {12, 11, 16, 10}, {6, 28, 50, 72, 94}, 0x15683},
        {27, 125, 1828, 4, {14, 13, 16, 12}, {6, 34, 62, 90, 118}, 0x1B08E},
        {28, 129, 1921, 3, {14, 13, 16, 12}, {6, 26, 50, 74, 98, 122}, 0x1CC1A},
        {35, 157, 2876, 0, {14, 13, 16, 12}, {6, 30, 54, 78, 102, 126, 150}, 0x2379F},
        {40, 177, 3706, 0, {14, 13, 16, 12}, {6, 30, 58, 86, 114, 142, 170}, 0x28C69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        const VersionRecord& record = versionRecord(c.version);
        EXPECT_EQ(record.modules, c.modules);
        EXPECT_EQ(record.totalCodewords, c.totalCodewords);
        EXPECT_EQ(record.remainderBits, c.remainderBits);
        EXPECT_EQ(record.countWidths, c.countWidths);
        // Only the first alignmentCount entries of alignment are meaningful, so the comparison
        // stops there; version 1 has none.
        EXPECT_EQ(std::vector<int>(record.alignment.begin(),
                                   record.alignment.begin() + record.alignmentCount),
                  c.alignment);
        EXPECT_EQ(record.versionInfo, c.versionInfo);
    }
}

// Every version's codewords and remainder bits fill exactly the cells that the function
// patterns leave free.
TEST(VersionTable, CodewordsFillTheFreeCells) {
    // One matrix serves every version, so each PlaceFunctionPatterns call must leave only that
    // version's size and function cells for the count to hold. For version 1 the expected count is
    // 26·8 + 0 = 208 free cells.
    ModuleMatrix matrix;
    for (int version = kMinVersion; version <= kMaxVersion; ++version) {
        PlaceFunctionPatterns(matrix, version);
        int free = 0;
        for (int r = 0; r < matrix.size(); ++r) {
            for (int c = 0; c < matrix.size(); ++c)
                free += matrix.isFunction(r, c) ? 0 : 1;
        }
        const VersionRecord& record = versionRecord(version);
        EXPECT_EQ(free, record.totalCodewords * 8 + record.remainderBits) << version;
    }
}

// Version information is 6 bits followed by their BCH(18, 6) code: the whole word is a
// multiple of the generator x¹² + x¹¹ + x¹⁰ + x⁹ + x⁸ + x⁵ + x² + 1.
TEST(VersionTable, VersionWordsAreCodewords) {
    // Version information exists only from version 7 on. Its top 6 bits are the version, which
    // word >> 12 checks: 0x07C94 >> 12 = 7.
    for (int version = 7; version <= kMaxVersion; ++version) {
        std::uint32_t word = versionRecord(version).versionInfo;
        EXPECT_EQ(static_cast<int>(word >> 12), version);
        // This is long division over GF(2). Each set bit from 17 down to 12 is cancelled by xoring
        // the generator, 0x1F25 being the bits 12, 11, 10, 9, 8, 5, 2 and 0 of the polynomial
        // above, shifted so that its x¹² term lands on that bit. What remains is the 12-bit
        // remainder, which is zero only for a multiple.
        for (int bit = 17; bit >= 12; --bit) {
            if ((word >> bit) & 1U)
                word ^= 0x1F25U << (bit - 12);
        }
        EXPECT_EQ(word, 0U) << version;
    }
}

TEST(GaloisField, GeneratorsOfTheStandard) {
    const std::vector<int> seven = {87, 229, 146, 149, 238, 102, 21};
    const std::vector<int> ten = {251, 67, 46, 61, 118, 70, 64, 94, 32, 45};
    // The stored coefficients leave out the leading 1 and are exponents of α, not field values, as
    // the root test shows by reading them through kField.exp.
    EXPECT_EQ(std::vector<int>(kGenerators[7].begin(), kGenerators[7].begin() + 7), seven);
    EXPECT_EQ(std::vector<int>(kGenerators[10].begin(), kGenerators[10].begin() + 10), ten);
}

// Each generator of degree e vanishes at α⁰ … α^(e−1).
TEST(GaloisField, GeneratorsHaveTheirRoots) {
    // The product is taken through logarithms. Zero has no logarithm and is handled apart, and the
    // exponents add modulo 255 because the nonzero elements form a cycle of 255.
    auto multiply = [](int a, int b) {
        return a == 0 || b == 0 ? 0 : kField.exp[(kField.log[a] + kField.log[b]) % 255];
    };
    for (int degree = 7; degree <= kMaxGeneratorDegree; ++degree) {
        for (int root = 0; root < degree; ++root) {
            const int x = kField.exp[root];
            int value = 1; // Horner from the leading 1
            // Each step multiplies value by x and adds the next coefficient, turned from its
            // exponent into a field value; after degree steps, value is the polynomial evaluated
            // at x.
            for (int j = 0; j < degree; ++j)
                value = multiply(value, x) ^ kField.exp[kGenerators[degree][j]];
            EXPECT_EQ(value, 0) << "degree " << degree << " root " << root;
        }
    }
}

// Spot checks of whole 15-bit words from formatWord(level, mask) against values listed in the
// standard.
TEST(FormatInfo, WordsOfTheStandard) {
    EXPECT_EQ(formatWord(1, 5), 0b100000011001110); // M, mask 5
    EXPECT_EQ(formatWord(0, 0), 0b111011111000100); // L, mask 0
    EXPECT_EQ(formatWord(3, 7), 0b000100000111011); // H, mask 7
    EXPECT_EQ(formatWord(2, 3), 0b011101000000110); // Q, mask 3
}

} // namespace
