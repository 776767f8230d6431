#pragma once

#include "qrcode/core/version_table.h"

#include <cstdint>

// Character analysis of one symbol's slice: which mode each character needs and where the
// automatic encoder ends a segment. Positions count bytes from the start of the slice.
namespace qrcode {

struct Segment {
    int length = 0;           // bytes
    int charClass = kNoClass; // kNumeric..kKanji
    friend bool operator==(const Segment&, const Segment&) = default;
};

class SliceAnalysis {
public:
    SliceAnalysis(const std::uint8_t* bytes, bool usejis, int version)
        : bytes_(bytes), usejis_(usejis), widths_(versionRecord(version).countWidths) {}

    // Class of the character at `position` with `remaining` bytes left from there; kNoClass
    // when nothing remains. Without Usejis every byte is class byte. A Kanji character is two
    // bytes.
    int CharClass(int position, int remaining) const;

    // Bits a segment of `n` bytes of class `charClass` costs: mode indicator, count, data.
    int SegmentBits(int charClass, int n) const;

    // Length in bytes and class of the next segment; length 0 when nothing remains. Looks one
    // run ahead and merges on equal cost.
    Segment NextSegment(int position, int remaining) const;

private:
    // Bytes of the run of class `charClass` that starts at `position`.
    int runLength(int position, int remaining, int charClass) const;

    const std::uint8_t* bytes_;
    bool usejis_;
    std::array<int, 4> widths_;
};

} // namespace qrcode
