/*
 * Builds at compile time one VersionRecord per QR version from the tabulated symbol codewords,
 * remainder bits, error correction block structure per level, alignment centres, version
 * information words and count indicator widths. makeVersionTable derives from these the module
 * count, data codewords, error correction codewords per block and per-mode character capacity. The
 * static_asserts then check that the blocks add up and that the limits declared in the header
 * match version 40, so a mistyped row stops the build. versionRecord is the only access and does
 * no range check, so callers must pass 1..40.
 */
#include "qrcode/core/version_table.h"

namespace qrcode {
namespace {

// clang-format off
// Codewords of the whole symbol and the modules left over after the last one.
constexpr std::array<std::array<int, 2>, 41> kSymbolCodewords = {{
    {0, 0}, // no version 0
    {26, 0}, // 1
    {44, 7}, // 2
    {70, 7}, // 3
    {100, 7}, // 4
    {134, 7}, // 5
    {172, 7}, // 6
    {196, 0}, // 7
    {242, 0}, // 8
    {292, 0}, // 9
    {346, 0}, // 10
    {404, 0}, // 11
    {466, 0}, // 12
    {532, 0}, // 13
    {581, 3}, // 14
    {655, 3}, // 15
    {733, 3}, // 16
    {815, 3}, // 17
    {901, 3}, // 18
    {991, 3}, // 19
    {1085, 3}, // 20
    {1156, 4}, // 21
    {1258, 4}, // 22
    {1364, 4}, // 23
    {1474, 4}, // 24
    {1588, 4}, // 25
    {1706, 4}, // 26
    {1828, 4}, // 27
    {1921, 3}, // 28
    {2051, 3}, // 29
    {2185, 3}, // 30
    {2323, 3}, // 31
    {2465, 3}, // 32
    {2611, 3}, // 33
    {2761, 3}, // 34
    {2876, 0}, // 35
    {3034, 0}, // 36
    {3196, 0}, // 37
    {3362, 0}, // 38
    {3532, 0}, // 39
    {3706, 0}, // 40
}};

// Error correction blocks per level L, M, Q, H: for each, blocks × (codewords, data codewords)
// of the first kind, then of the second kind (0 × (0, 0) when there is none).
constexpr std::array<std::array<std::array<int, 6>, kLevels>, 41> kBlocks = {{
    {}, // no version 0
    {{{1, 26, 19, 0, 0, 0}, {1, 26, 16, 0, 0, 0}, {1, 26, 13, 0, 0, 0}, {1, 26, 9, 0, 0, 0}}}, // 1
    {{{1, 44, 34, 0, 0, 0}, {1, 44, 28, 0, 0, 0}, {1, 44, 22, 0, 0, 0}, {1, 44, 16, 0, 0, 0}}}, // 2
    {{{1, 70, 55, 0, 0, 0}, {1, 70, 44, 0, 0, 0}, {2, 35, 17, 0, 0, 0}, {2, 35, 13, 0, 0, 0}}}, // 3
    {{{1, 100, 80, 0, 0, 0}, {2, 50, 32, 0, 0, 0}, {2, 50, 24, 0, 0, 0}, {4, 25, 9, 0, 0, 0}}}, // 4
    {{{1, 134, 108, 0, 0, 0}, {2, 67, 43, 0, 0, 0}, {2, 33, 15, 2, 34, 16}, {2, 33, 11, 2, 34, 12}}}, // 5
    {{{2, 86, 68, 0, 0, 0}, {4, 43, 27, 0, 0, 0}, {4, 43, 19, 0, 0, 0}, {4, 43, 15, 0, 0, 0}}}, // 6
    {{{2, 98, 78, 0, 0, 0}, {4, 49, 31, 0, 0, 0}, {2, 32, 14, 4, 33, 15}, {4, 39, 13, 1, 40, 14}}}, // 7
    {{{2, 121, 97, 0, 0, 0}, {2, 60, 38, 2, 61, 39}, {4, 40, 18, 2, 41, 19}, {4, 40, 14, 2, 41, 15}}}, // 8
    {{{2, 146, 116, 0, 0, 0}, {3, 58, 36, 2, 59, 37}, {4, 36, 16, 4, 37, 17}, {4, 36, 12, 4, 37, 13}}}, // 9
    {{{2, 86, 68, 2, 87, 69}, {4, 69, 43, 1, 70, 44}, {6, 43, 19, 2, 44, 20}, {6, 43, 15, 2, 44, 16}}}, // 10
    {{{4, 101, 81, 0, 0, 0}, {1, 80, 50, 4, 81, 51}, {4, 50, 22, 4, 51, 23}, {3, 36, 12, 8, 37, 13}}}, // 11
    {{{2, 116, 92, 2, 117, 93}, {6, 58, 36, 2, 59, 37}, {4, 46, 20, 6, 47, 21}, {7, 42, 14, 4, 43, 15}}}, // 12
    {{{4, 133, 107, 0, 0, 0}, {8, 59, 37, 1, 60, 38}, {8, 44, 20, 4, 45, 21}, {12, 33, 11, 4, 34, 12}}}, // 13
    {{{3, 145, 115, 1, 146, 116}, {4, 64, 40, 5, 65, 41}, {11, 36, 16, 5, 37, 17}, {11, 36, 12, 5, 37, 13}}}, // 14
    {{{5, 109, 87, 1, 110, 88}, {5, 65, 41, 5, 66, 42}, {5, 54, 24, 7, 55, 25}, {11, 36, 12, 7, 37, 13}}}, // 15
    {{{5, 122, 98, 1, 123, 99}, {7, 73, 45, 3, 74, 46}, {15, 43, 19, 2, 44, 20}, {3, 45, 15, 13, 46, 16}}}, // 16
    {{{1, 135, 107, 5, 136, 108}, {10, 74, 46, 1, 75, 47}, {1, 50, 22, 15, 51, 23}, {2, 42, 14, 17, 43, 15}}}, // 17
    {{{5, 150, 120, 1, 151, 121}, {9, 69, 43, 4, 70, 44}, {17, 50, 22, 1, 51, 23}, {2, 42, 14, 19, 43, 15}}}, // 18
    {{{3, 141, 113, 4, 142, 114}, {3, 70, 44, 11, 71, 45}, {17, 47, 21, 4, 48, 22}, {9, 39, 13, 16, 40, 14}}}, // 19
    {{{3, 135, 107, 5, 136, 108}, {3, 67, 41, 13, 68, 42}, {15, 54, 24, 5, 55, 25}, {15, 43, 15, 10, 44, 16}}}, // 20
    {{{4, 144, 116, 4, 145, 117}, {17, 68, 42, 0, 0, 0}, {17, 50, 22, 6, 51, 23}, {19, 46, 16, 6, 47, 17}}}, // 21
    {{{2, 139, 111, 7, 140, 112}, {17, 74, 46, 0, 0, 0}, {7, 54, 24, 16, 55, 25}, {34, 37, 13, 0, 0, 0}}}, // 22
    {{{4, 151, 121, 5, 152, 122}, {4, 75, 47, 14, 76, 48}, {11, 54, 24, 14, 55, 25}, {16, 45, 15, 14, 46, 16}}}, // 23
    {{{6, 147, 117, 4, 148, 118}, {6, 73, 45, 14, 74, 46}, {11, 54, 24, 16, 55, 25}, {30, 46, 16, 2, 47, 17}}}, // 24
    {{{8, 132, 106, 4, 133, 107}, {8, 75, 47, 13, 76, 48}, {7, 54, 24, 22, 55, 25}, {22, 45, 15, 13, 46, 16}}}, // 25
    {{{10, 142, 114, 2, 143, 115}, {19, 74, 46, 4, 75, 47}, {28, 50, 22, 6, 51, 23}, {33, 46, 16, 4, 47, 17}}}, // 26
    {{{8, 152, 122, 4, 153, 123}, {22, 73, 45, 3, 74, 46}, {8, 53, 23, 26, 54, 24}, {12, 45, 15, 28, 46, 16}}}, // 27
    {{{3, 147, 117, 10, 148, 118}, {3, 73, 45, 23, 74, 46}, {4, 54, 24, 31, 55, 25}, {11, 45, 15, 31, 46, 16}}}, // 28
    {{{7, 146, 116, 7, 147, 117}, {21, 73, 45, 7, 74, 46}, {1, 53, 23, 37, 54, 24}, {19, 45, 15, 26, 46, 16}}}, // 29
    {{{5, 145, 115, 10, 146, 116}, {19, 75, 47, 10, 76, 48}, {15, 54, 24, 25, 55, 25}, {23, 45, 15, 25, 46, 16}}}, // 30
    {{{13, 145, 115, 3, 146, 116}, {2, 74, 46, 29, 75, 47}, {42, 54, 24, 1, 55, 25}, {23, 45, 15, 28, 46, 16}}}, // 31
    {{{17, 145, 115, 0, 0, 0}, {10, 74, 46, 23, 75, 47}, {10, 54, 24, 35, 55, 25}, {19, 45, 15, 35, 46, 16}}}, // 32
    {{{17, 145, 115, 1, 146, 116}, {14, 74, 46, 21, 75, 47}, {29, 54, 24, 19, 55, 25}, {11, 45, 15, 46, 46, 16}}}, // 33
    {{{13, 145, 115, 6, 146, 116}, {14, 74, 46, 23, 75, 47}, {44, 54, 24, 7, 55, 25}, {59, 46, 16, 1, 47, 17}}}, // 34
    {{{12, 151, 121, 7, 152, 122}, {12, 75, 47, 26, 76, 48}, {39, 54, 24, 14, 55, 25}, {22, 45, 15, 41, 46, 16}}}, // 35
    {{{6, 151, 121, 14, 152, 122}, {6, 75, 47, 34, 76, 48}, {46, 54, 24, 10, 55, 25}, {2, 45, 15, 64, 46, 16}}}, // 36
    {{{17, 152, 122, 4, 153, 123}, {29, 74, 46, 14, 75, 47}, {49, 54, 24, 10, 55, 25}, {24, 45, 15, 46, 46, 16}}}, // 37
    {{{4, 152, 122, 18, 153, 123}, {13, 74, 46, 32, 75, 47}, {48, 54, 24, 14, 55, 25}, {42, 45, 15, 32, 46, 16}}}, // 38
    {{{20, 147, 117, 4, 148, 118}, {40, 75, 47, 7, 76, 48}, {43, 54, 24, 22, 55, 25}, {10, 45, 15, 67, 46, 16}}}, // 39
    {{{19, 148, 118, 6, 149, 119}, {18, 75, 47, 31, 76, 48}, {34, 54, 24, 34, 55, 25}, {20, 45, 15, 61, 46, 16}}}, // 40
}};

// Centre coordinates of the alignment patterns, used for rows and columns alike.
constexpr std::array<std::array<int, kMaxAlignment>, 41> kAlignmentCentres = {{
    {}, // no version 0
    {}, // 1: none
    {6, 18}, // 2
    {6, 22}, // 3
    {6, 26}, // 4
    {6, 30}, // 5
    {6, 34}, // 6
    {6, 22, 38}, // 7
    {6, 24, 42}, // 8
    {6, 26, 46}, // 9
    {6, 28, 50}, // 10
    {6, 30, 54}, // 11
    {6, 32, 58}, // 12
    {6, 34, 62}, // 13
    {6, 26, 46, 66}, // 14
    {6, 26, 48, 70}, // 15
    {6, 26, 50, 74}, // 16
    {6, 30, 54, 78}, // 17
    {6, 30, 56, 82}, // 18
    {6, 30, 58, 86}, // 19
    {6, 34, 62, 90}, // 20
    {6, 28, 50, 72, 94}, // 21
    {6, 26, 50, 74, 98}, // 22
    {6, 30, 54, 78, 102}, // 23
    {6, 28, 54, 80, 106}, // 24
    {6, 32, 58, 84, 110}, // 25
    {6, 30, 58, 86, 114}, // 26
    {6, 34, 62, 90, 118}, // 27
    {6, 26, 50, 74, 98, 122}, // 28
    {6, 30, 54, 78, 102, 126}, // 29
    {6, 26, 52, 78, 104, 130}, // 30
    {6, 30, 56, 82, 108, 134}, // 31
    {6, 34, 60, 86, 112, 138}, // 32
    {6, 30, 58, 86, 114, 142}, // 33
    {6, 34, 62, 90, 118, 146}, // 34
    {6, 30, 54, 78, 102, 126, 150}, // 35
    {6, 24, 50, 76, 102, 128, 154}, // 36
    {6, 28, 54, 80, 106, 132, 158}, // 37
    {6, 32, 58, 84, 110, 136, 162}, // 38
    {6, 26, 54, 82, 110, 138, 166}, // 39
    {6, 30, 58, 86, 114, 142, 170}, // 40
}};

// Version information: 6 version bits and their 12-bit BCH code, for versions 7 and up.
constexpr std::array<std::uint32_t, 41> kVersionInfo = {
    0, 0, 0, 0, 0, 0, 0, // none below version 7
    0x07C94, // 7
    0x085BC, // 8
    0x09A99, // 9
    0x0A4D3, // 10
    0x0BBF6, // 11
    0x0C762, // 12
    0x0D847, // 13
    0x0E60D, // 14
    0x0F928, // 15
    0x10B78, // 16
    0x1145D, // 17
    0x12A17, // 18
    0x13532, // 19
    0x149A6, // 20
    0x15683, // 21
    0x168C9, // 22
    0x177EC, // 23
    0x18EC4, // 24
    0x191E1, // 25
    0x1AFAB, // 26
    0x1B08E, // 27
    0x1CC1A, // 28
    0x1D33F, // 29
    0x1ED75, // 30
    0x1F250, // 31
    0x209D5, // 32
    0x216F0, // 33
    0x228BA, // 34
    0x2379F, // 35
    0x24B0B, // 36
    0x2542E, // 37
    0x26A64, // 38
    0x27541, // 39
    0x28C69, // 40
};
// clang-format on

// Width of the character count indicator per mode, by version range 1–9, 10–26, 27–40.
constexpr std::array<std::array<int, 4>, 3> kCountWidths = {{
    {10, 9, 8, 8},    // versions 1–9
    {12, 11, 16, 10}, // versions 10–26
    {14, 13, 16, 12}, // versions 27–40
}};

// Version 9 takes row 0, versions 10 and 26 take row 1, and version 27 takes row 2.
constexpr std::array<int, 4> countWidthsOf(int version) {
    return kCountWidths[version <= 9 ? 0 : version <= 26 ? 1 : 2];
}

// Characters of each mode that fit `dataBits` after the mode indicator and count.
constexpr std::array<int, 4> capacityOf(int dataBits, const std::array<int, 4>& widths) {
    std::array<int, 4> capacity{};
    // Numeric mode packs three digits into 10 bits, with 7 bits for a leftover pair and 4 for a
    // single digit. For 1-L, 19 data codewords give 152 bits, and 152 − 4 − 10 = 138. That is 13
    // groups (39 digits) with 8 bits left, which hold two more, for 41.
    const int numeric = dataBits - 4 - widths[kNumeric];
    capacity[kNumeric] = numeric / 10 * 3 + (numeric % 10 >= 7 ? 2 : numeric % 10 >= 4 ? 1 : 0);
    // Alphanumeric mode packs pairs into 11 bits, with 6 bits for a single character. For 1-L, 152
    // − 4 − 9 = 139 gives 12 pairs with 7 bits left, for 25.
    const int alphanumeric = dataBits - 4 - widths[kAlphanumeric];
    capacity[kAlphanumeric] = alphanumeric / 11 * 2 + (alphanumeric % 11 >= 6 ? 1 : 0);
    // Byte mode takes 8 bits a character and Kanji 13. For 1-L, (152 − 4 − 8) / 8 = 17 bytes and
    // (152 − 4 − 8) / 13 = 10 Kanji.
    capacity[kByte] = (dataBits - 4 - widths[kByte]) / 8;
    capacity[kKanji] = (dataBits - 4 - widths[kKanji]) / 13;
    return capacity;
}

// The table is indexed by version, and entry 0 keeps its default zeros.
constexpr std::array<VersionRecord, 41> makeVersionTable() {
    std::array<VersionRecord, 41> table{};
    for (int version = kMinVersion; version <= kMaxVersion; ++version) {
        VersionRecord& record = table[version];
        // Version 1 gives 21 modules and version 40 gives 177, the value of kMaxModules.
        record.modules = 17 + 4 * version;
        record.totalCodewords = kSymbolCodewords[version][0];
        record.remainderBits = kSymbolCodewords[version][1];
        record.countWidths = countWidthsOf(version);
        for (int level = 0; level < kLevels; ++level) {
            const std::array<int, 6>& row = kBlocks[version][level];
            LevelRecord& out = record.levels[level];
            out.kinds[0] = {row[0], row[1], row[2]};
            out.kinds[1] = {row[3], row[4], row[5]};
            // For 5-Q, 2 × 15 + 2 × 16 = 62 data codewords. ecPerBlock is taken from the first
            // kind, 33 − 15 = 18; blocksConsistent proves that the second kind, 34 − 16, agrees.
            out.dataCodewords = row[0] * row[2] + row[3] * row[5];
            out.ecPerBlock = row[1] - row[2];
            // Capacity uses this version's count widths, so the same number of data bits can hold
            // different counts in different version ranges.
            out.capacity = capacityOf(out.dataCodewords * 8, record.countWidths);
        }
        // Unused alignment slots are 0 and no centre is 0, so counting nonzero entries gives 0 for
        // version 1 and 3 for version 7.
        for (int centre : kAlignmentCentres[version])
            record.alignmentCount += centre != 0 ? 1 : 0;
        record.alignment = kAlignmentCentres[version];
        // The word stays 0 for versions below 7.
        record.versionInfo = kVersionInfo[version];
    }
    return table;
}

// The constexpr construction fills the whole table at compile time, so versionRecord never sees it
// half built.
constexpr std::array<VersionRecord, 41> kVersionTable = makeVersionTable();

// The block structure must account for every codeword, and the second kind must be the first
// plus one data codeword with the same number of error correction codewords.
constexpr bool blocksConsistent() {
    // For 5-Q, 2 × 33 + 2 × 34 = 134 matches the total. The function also bounds block data, block
    // count and error correction per block by the header limits, so those limits hold for every
    // entry.
    for (int version = kMinVersion; version <= kMaxVersion; ++version) {
        const VersionRecord& record = kVersionTable[version];
        for (const LevelRecord& level : record.levels) {
            const BlockKind& first = level.kinds[0];
            const BlockKind& second = level.kinds[1];
            if (first.blocks * first.codewords + second.blocks * second.codewords !=
                record.totalCodewords)
                return false;
            if (second.blocks != 0 &&
                (second.codewords != first.codewords + 1 || second.data != first.data + 1))
                return false;
            if (first.data > kMaxBlockData || second.data > kMaxBlockData)
                return false;
            if (level.blockCount() > kMaxBlocks || level.ecPerBlock > kMaxEcPerBlock)
                return false;
        }
    }
    return true;
}
// A mismatch in any row makes this assertion fail at compile time.
static_assert(blocksConsistent());
// For 40-L, 19 × 118 + 6 × 119 = 2242 + 714 = 2956.
static_assert(kVersionTable[40].levels[0].dataCodewords == kMaxDataCodewords);
static_assert(kVersionTable[40].totalCodewords == kMaxTotalCodewords);
// For 40-H, 20 × 15 + 61 × 16 = 1276 data codewords, and 3706 − 1276 = 2430.
static_assert(kVersionTable[40].totalCodewords - kVersionTable[40].levels[3].dataCodewords ==
              kMaxEcCodewords);
// For 40-L, 2956 × 8 − 4 − 14 = 23630 bits hold 2363 groups of three digits, which is 7089.
static_assert(kVersionTable[40].levels[0].capacity[kNumeric] == kMaxSliceBytes);

} // namespace

// The version indexes the table directly, with no range check.
const VersionRecord& versionRecord(int version) {
    return kVersionTable[version];
}

} // namespace qrcode
