#pragma once

#include "qrcode/core/module_matrix.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads symbols back with an independent decoder (zxing-cpp).
namespace qrtest {

struct Decoded {
    std::vector<std::uint8_t> bytes;
    std::string ecLevel;    // "L", "M", "Q" or "H"
    int sequenceIndex = -1; // structured append: 0-based position, −1 outside a series
    int sequenceSize = -1;
    std::string sequenceId; // structured append: the parity
};

// Decodes an 8-bit grey image (0 dark, 255 light). A pure image holds one upright symbol with
// its quiet zone and nothing else; otherwise the decoder searches the image.
std::optional<Decoded> decodeImage(const std::uint8_t* pixels, int width, int height, int stride,
                                   bool pure = true);

// Draws the matrix at `scale` pixels per module with a quiet zone of four modules and
// decodes it.
std::optional<Decoded> decodeMatrix(const qrcode::ModuleMatrix& matrix, int scale = 2);

} // namespace qrtest
