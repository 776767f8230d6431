#pragma once

#include "qrcode/core/version_table.h"

#include <cstdint>

// Reed-Solomon error correction per block, and the interleaving of all blocks into the final
// codeword sequence.
namespace qrcode {

// For each block of `level` in table order, the error correction codewords of its data
// codewords (which follow each other in `data` without gaps), stored block after block in `ec`.
void MakeErrorCorrection(const LevelRecord& level, const std::uint8_t* data, std::uint8_t* ec);

// The i-th data codeword of every block that has one, for each i, then the i-th error
// correction codeword of every block, into `out` (the symbol's total codewords).
void InterleaveCodewords(const LevelRecord& level, const std::uint8_t* data, const std::uint8_t* ec,
                         std::uint8_t* out);

} // namespace qrcode
