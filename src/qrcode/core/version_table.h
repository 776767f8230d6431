#pragma once

#include <array>
#include <cstdint>

// The symbol versions 1 to 40 and their error correction levels, as the QR Code standard
// tabulates them. Index 0 of every per-version table holds no version.
namespace qrcode {

inline constexpr int kMinVersion = 1;
inline constexpr int kMaxVersion = 40;
inline constexpr int kLevels = 4;       // L, M, Q, H
inline constexpr int kMaxModules = 177; // modules per side of version 40
inline constexpr int kMaxDataCodewords = 2956;
inline constexpr int kMaxTotalCodewords = 3706;
inline constexpr int kMaxEcCodewords = 2430; // 40-H: 3706 − 1276
inline constexpr int kMaxBlockData = 123;    // data codewords of the longest block
inline constexpr int kMaxBlocks = 81;        // 40-H
inline constexpr int kMaxEcPerBlock = 30;
inline constexpr int kMaxSliceBytes = 7089; // numeric capacity of 40-L
inline constexpr int kMaxAlignment = 7;

// Character classes, narrowest first; the same numbers are the encoding modes.
enum CharClassId : int { kNoClass = -1, kNumeric = 0, kAlphanumeric = 1, kByte = 2, kKanji = 3 };

// `blocks` error correction blocks of `codewords` codewords each, `data` of them data.
struct BlockKind {
    int blocks = 0;
    int codewords = 0;
    int data = 0;
};

struct LevelRecord {
    std::array<BlockKind, 2> kinds{}; // the second kind, if any, has one data codeword more
    int dataCodewords = 0;            // sum over both kinds
    int ecPerBlock = 0;               // the same for both kinds
    std::array<int, 4> capacity{};    // characters: numeric, alphanumeric, byte, Kanji
    constexpr int blockCount() const { return kinds[0].blocks + kinds[1].blocks; }
};

struct VersionRecord {
    int modules = 0;
    int totalCodewords = 0;
    int remainderBits = 0;
    std::array<int, 4> countWidths{}; // numeric, alphanumeric, byte, Kanji
    std::array<LevelRecord, kLevels> levels{};
    int alignmentCount = 0;
    std::array<int, kMaxAlignment> alignment{}; // centre coordinates, ascending
    std::uint32_t versionInfo = 0;              // 18-bit word; 0 below version 7
};

// The record of `version` (1..40).
const VersionRecord& versionRecord(int version);

} // namespace qrcode
