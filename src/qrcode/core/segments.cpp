/*
 * Picks the class and length of the next segment of a byte slice by bit cost. CharClass classifies
 * one position, and when usejis_ is off every position is byte. runLength extends a run of one
 * class, and SegmentBits prices a segment. NextSegment starts from the run at `position` and takes
 * in following runs whenever one segment costs no more than two.
 */
#include "qrcode/core/segments.h"

#include "qrcode/core/characters.h"

namespace qrcode {

int SliceAnalysis::CharClass(int position, int remaining) const {
    if (remaining <= 0)
        return kNoClass;
    if (!usejis_)
        return kByte;
    const std::uint8_t c = bytes_[position];
    if (isDigit(c))
        return kNumeric;
    if (kAlphanumericValue[c] >= 0)
        return kAlphanumeric;
    if (remaining >= 2 && kanjiValue(c, bytes_[position + 1]) >= 0)
        return kKanji;
    return kByte;
}

int SliceAnalysis::SegmentBits(int charClass, int n) const {
    int dataBits = 0;
    switch (charClass) {
    case kNumeric:
        // For example, 5 digits give 10 × 1 + 7 = 17 data bits.
        dataBits = 10 * (n / 3) + (n % 3 == 1 ? 4 : n % 3 == 2 ? 7 : 0);
        break;
    case kAlphanumeric:
        dataBits = 11 * (n / 2) + (n % 2 == 1 ? 6 : 0);
        break;
    case kByte:
        dataBits = 8 * n;
        break;
    default:
        // n counts bytes, so each kanji byte pair costs 13 bits.
        dataBits = 13 * (n / 2);
        break;
    }
    // 4 bits of mode indicator, then the class's count field, then the data bits.
    return 4 + widths_[charClass] + dataBits;
}

int SliceAnalysis::runLength(int position, int remaining, int charClass) const {
    int length = 0;
    while (length < remaining && CharClass(position + length, remaining - length) == charClass)
        length += charClass == kKanji ? 2 : 1;
    return length;
}

Segment SliceAnalysis::NextSegment(int position, int remaining) const {
    if (remaining <= 0)
        return {};
    const int current = CharClass(position, remaining);
    int count = 0;
    for (;;) {
        count += runLength(position + count, remaining - count, current);
        if (count >= remaining)
            return {count, current};
        const int next = CharClass(position + count, remaining - count);
        // Kanji runs are never merged with a neighbour, nor is a neighbour merged into them.
        if (current == kKanji || next == kKanji)
            return {count, current};
        const int run = runLength(position + count, remaining - count, next);
        if (next < current) {
            // A narrower run: worth a segment of its own only if that costs strictly less,
            // counting the restart of the current mode when it follows the run.
            const int after = count + run;
            int separate = SegmentBits(current, count) + SegmentBits(next, run);
            // SegmentBits(current, 0) is the header alone, paid again when the current class
            // resumes right after the run.
            if (CharClass(position + after, remaining - after) == current)
                separate += SegmentBits(current, 0);
            if (separate < SegmentBits(current, count + run))
                return {count, current};
            // Merging costs no more, so the run is taken in and the loop looks at what follows it.
            count += run;
            continue;
        }
        // A wider run: the current run joins it unless two segments cost strictly less.
        if (SegmentBits(current, count) + SegmentBits(next, run) < SegmentBits(next, count + run))
            return {count, current};
        // The merged segment ends after the wider run; anything beyond is left to the next call.
        return {count + run, next};
    }
}

} // namespace qrcode
