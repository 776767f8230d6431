/*
 * Turns one slice of input bytes into QR data codewords in a BitStream. EncodeAuto splits the
 * slice into mode segments chosen by SliceAnalysis, while EncodeFixed writes one segment in a
 * given mode. Both write the structured append header first when the slice is linked to others,
 * check each segment's size against the free bits before writing it, and close the stream with
 * terminator and padding. A false return means the data does not fit this version or does not suit
 * the chosen mode; the stream is then left partly written.
 */
#include "qrcode/core/data_encoding.h"

#include "qrcode/core/characters.h"

namespace qrcode {
namespace {

// Indexed by the character class value, as the count widths of a version record are.
constexpr std::uint32_t kModeIndicator[4] = {0b0001, 0b0010, 0b0100, 0b1000};
constexpr std::uint32_t kStructuredAppend = 0b0011;

// Symbol number and count are each stored minus one in 4 bits, then the 8-bit parity follows:
// symbol 2 of 3 writes 0011 0001 0010.
void startStream(const SliceInput& input, BitStream& stream) {
    if (!input.connect)
        return;
    stream.put(kStructuredAppend, 4);
    stream.put(static_cast<std::uint32_t>(input.symbolNumber - 1), 4);
    stream.put(static_cast<std::uint32_t>(input.count - 1), 4);
    stream.put(static_cast<std::uint32_t>(input.parity), 8);
}

// Every byte is checked before any digit bits are written.
bool putNumeric(const std::uint8_t* p, int n, BitStream& stream) {
    int i = 0;
    for (; i < n; ++i) {
        if (!isDigit(p[i]))
            return false;
    }
    // Three digits take 10 bits, a remainder of two takes 7 and a remainder of one takes 4:
    // "12345" writes 123 in 10 bits, then 45 in 7.
    for (i = 0; i + 3 <= n; i += 3)
        stream.put(static_cast<std::uint32_t>((p[i] - '0') * 100 + (p[i + 1] - '0') * 10 +
                                              (p[i + 2] - '0')),
                   10);
    if (n - i == 2)
        stream.put(static_cast<std::uint32_t>((p[i] - '0') * 10 + (p[i + 1] - '0')), 7);
    else if (n - i == 1)
        stream.put(static_cast<std::uint32_t>(p[i] - '0'), 4);
    return true;
}

bool putAlphanumeric(const std::uint8_t* p, int n, BitStream& stream) {
    for (int i = 0; i < n; ++i) {
        if (kAlphanumericValue[p[i]] < 0)
            return false;
    }
    int i = 0;
    // A pair becomes first*45+second in 11 bits and a last single character takes 6: "AC-" gives
    // 10*45+12 = 462, then 41.
    for (; i + 2 <= n; i += 2)
        stream.put(static_cast<std::uint32_t>(kAlphanumericValue[p[i]] * 45 +
                                              kAlphanumericValue[p[i + 1]]),
                   11);
    if (i < n)
        stream.put(static_cast<std::uint32_t>(kAlphanumericValue[p[i]]), 6);
    return true;
}

bool putKanji(const std::uint8_t* p, int n, BitStream& stream) {
    if (n % 2 != 0)
        return false;
    // Each byte pair is checked and written in turn, 13 bits per pair.
    for (int i = 0; i < n; i += 2) {
        const int value = kanjiValue(p[i], p[i + 1]);
        if (value < 0)
            return false;
        stream.put(static_cast<std::uint32_t>(value), 13);
    }
    return true;
}

// Mode indicator, count and data of one segment; the caller has checked the room.
bool putSegment(const std::uint8_t* p, int n, int charClass, int countWidth, BitStream& stream) {
    stream.put(kModeIndicator[charClass], 4);
    // The Kanji count is in characters, that is byte pairs; the other modes count bytes.
    stream.put(static_cast<std::uint32_t>(charClass == kKanji ? n / 2 : n), countWidth);
    switch (charClass) {
    case kNumeric:
        return putNumeric(p, n, stream);
    case kAlphanumeric:
        return putAlphanumeric(p, n, stream);
    case kByte:
        stream.putBytes(p, n);
        return true;
    default:
        return putKanji(p, n, stream);
    }
}

} // namespace

bool EncodeAuto(const SliceInput& input, BitStream& stream, int& lastClass) {
    startStream(input, stream);
    const SliceAnalysis analysis(input.bytes, input.usejis, input.version);
    const std::array<int, 4>& widths = versionRecord(input.version).countWidths;
    int written = kNoClass;
    for (int position = 0;;) {
        const Segment segment = analysis.NextSegment(position, input.length - position);
        // The loop ends when NextSegment returns an empty segment, that is, at the end of the
        // slice.
        if (segment.length == 0)
            break;
        // Each segment is sized before it is written, so a slice that does not fit fails before
        // the area runs out; bits already written stay.
        if (analysis.SegmentBits(segment.charClass, segment.length) > stream.freeBits())
            return false;
        if (!putSegment(input.bytes + position, segment.length, segment.charClass,
                        widths[segment.charClass], stream))
            return false;
        written = segment.charClass;
        position += segment.length;
    }
    stream.close();
    // Set only on success; it stays kNoClass when the slice gave no segments.
    lastClass = written;
    return true;
}

// The whole slice goes out as one segment of emode; a byte that this mode cannot encode makes the
// call fail.
bool EncodeFixed(const SliceInput& input, int emode, BitStream& stream) {
    startStream(input, stream);
    const SliceAnalysis analysis(input.bytes, input.usejis, input.version);
    if (analysis.SegmentBits(emode, input.length) > stream.freeBits())
        return false;
    if (!putSegment(input.bytes, input.length, emode,
                    versionRecord(input.version).countWidths[emode], stream))
        return false;
    stream.close();
    return true;
}

} // namespace qrcode
