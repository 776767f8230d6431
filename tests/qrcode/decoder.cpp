/*
 * Draws module matrices as greyscale images and reads them back with zxing-cpp, copying the
 * payload bytes, error-correction level and structured-append fields into Decoded. decodeMatrix
 * draws the image and hands the buffer to decodeImage in pure mode, which returns nothing when no
 * valid QR code is read. The macro must come before the ZXing include so that it applies to the
 * library's headers.
 */
#define ZX_USE_UTF8
#include "decoder.h"

#include <ZXing/ReadBarcode.h>

namespace qrtest {

std::optional<Decoded> decodeImage(const std::uint8_t* pixels, int width, int height, int stride,
                                   bool pure) {
    // Lum is one byte per pixel; stride is the number of bytes per row.
    const ZXing::ImageView image(pixels, width, height, ZXing::ImageFormat::Lum, stride);
    // Only QR codes are looked for, with no rotation or downscaling, so only the symbol exactly as
    // drawn is tried.
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setTryRotate(false)
                           .setTryDownscale(false)
                           .setIsPure(pure);
    const ZXing::Result result = ZXing::ReadBarcode(image, hints);
    // An unreadable image gives nullopt, and callers assert on has_value before reading any field.
    if (!result.isValid())
        return std::nullopt;
    Decoded decoded;
    // The raw payload bytes are copied, not decoded text, so tests can compare binary and Shift
    // JIS data byte for byte.
    decoded.bytes.assign(result.bytes().begin(), result.bytes().end());
    decoded.ecLevel = result.ecLevel();
    decoded.sequenceIndex = result.sequenceIndex();
    decoded.sequenceSize = result.sequenceSize();
    decoded.sequenceId = result.sequenceId();
    return decoded;
}

std::optional<Decoded> decodeMatrix(const qrcode::ModuleMatrix& matrix, int scale) {
    // Adds a quiet zone of four modules on every side, e.g. a 21-module symbol at scale 2 gives
    // (21 + 8) × 2 = 58 pixels.
    const int side = (matrix.size() + 8) * scale;
    // Starts all light, so the quiet zone and light modules need no writing.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side * side), 255);
    for (int r = 0; r < matrix.size(); ++r) {
        for (int c = 0; c < matrix.size(); ++c) {
            if (!matrix.dark(r, c))
                continue;
            for (int y = 0; y < scale; ++y) {
                for (int x = 0; x < scale; ++x)
                    pixels[static_cast<std::size_t>(((r + 4) * scale + y) * side + (c + 4) * scale +
                                                    x)] = 0;
            }
        }
    }
    return decodeImage(pixels.data(), side, side, side);
}

} // namespace qrtest
