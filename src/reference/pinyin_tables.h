#pragma once

#include <cstdint>

// The generated reading tables (pinyin_tables.cpp, written by tools/pinyin/generate.mjs).
namespace reference::pinyin {

// One reading: its length and up to six lower-case letters, ü written v; 7 bytes.
struct Syllable {
    std::uint8_t length;
    char letters[6];
};

// Readings in alphabetical order; reading number n (from 1) is kSyllables[n - 1].
extern const int kSyllableCount;
extern const Syllable kSyllables[];

// Dense index of reading numbers by GBK lead byte (rows) and trail byte (columns); 0 means
// no reading. Entry (lead, trail) is at (lead - kLeadFirst) * kTrailCount + trail - kTrailFirst.
inline constexpr int kLeadFirst = 0x81;
inline constexpr int kLeadCount = 126;
inline constexpr int kTrailFirst = 0x40;
inline constexpr int kTrailCount = 191;
extern const std::uint16_t kReadingIndex[kLeadCount * kTrailCount];

} // namespace reference::pinyin
