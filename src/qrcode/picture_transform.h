#pragma once

#include <QImage>

// Turns and mirrors of 32-bit bitmaps, pixel by pixel through row pointers.
namespace qrpicture {

// `image` (Format_RGB32 or ARGB32) turned clockwise by 90, 180 or 270 degrees; 90 and 270
// exchange width and height.
QImage turnedClockwise(const QImage& image, int angle);

// `image` mirrored left to right.
QImage mirrored(const QImage& image);

} // namespace qrpicture
