#pragma once

#include "qrcode/core/bit_stream.h"
#include "qrcode/core/segments.h"

#include <cstdint>

// One symbol's slice into its data codewords: the optional structured-append header, the
// segments, the terminator and the pad codewords. Nothing is written past the area, and the
// version is never raised: data that does not fit fails.
namespace qrcode {

struct SliceInput {
    const std::uint8_t* bytes = nullptr;
    int length = 0;
    int version = 1;
    bool usejis = false;
    // Structured append: written when `connect` is set.
    bool connect = false;
    int symbolNumber = 1; // from 1
    int count = 1;
    int parity = 0;
};

// Segments chosen by the character analysis. On success `lastClass` is the class of the last
// segment written, or kNoClass for an empty slice.
bool EncodeAuto(const SliceInput& input, BitStream& stream, int& lastClass);

// The whole slice as one segment in mode `emode` (0..3); fails on a character that mode cannot
// hold.
bool EncodeFixed(const SliceInput& input, int emode, BitStream& stream);

} // namespace qrcode
