/*
 * Builds new images by copying each pixel through scan-line pointers read as QRgb, so it expects
 * 32-bit pixel formats and leaves the source unchanged.
 */
#include "qrcode/picture_transform.h"

namespace qrpicture {

QImage turnedClockwise(const QImage& image, int angle) {
    const int w = image.width();
    const int h = image.height();
    const bool sideways = angle != 180;
    QImage out(sideways ? h : w, sideways ? w : h, image.format());
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The 180° mapping is the default, and the branches below overwrite it for 90 and 270.
            int oldX = w - 1 - x; // 180
            int oldY = h - 1 - y;
            if (angle == 90) {
                // For 90° with a 3 × 2 source, the output is 2 wide and 3 high. Output (0, 0)
                // reads source (0, 1), the bottom-left pixel.
                oldX = y;
                oldY = h - 1 - x;
            } else if (angle == 270) {
                oldX = w - 1 - y;
                oldY = x;
            }
            row[x] = reinterpret_cast<const QRgb*>(image.constScanLine(oldY))[oldX];
        }
    }
    return out;
}

QImage mirrored(const QImage& image) {
    QImage out(image.size(), image.format());
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            to[x] = from[w - 1 - x];
    }
    return out;
}

} // namespace qrpicture
