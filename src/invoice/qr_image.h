#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace invoice {

// The symbol options read from the entry tab's hidden panel.
struct QrImageOptions {
    int eclevel = 1; // M
    int version = 10;
    int pxmag = 1;
    bool usejis = false;
};

struct QrImage {
    QImage image;
    // False when the payload did not fit the symbol: the image is then the empty symbol.
    bool carriesPayload = false;
};

// The size of the invoice's QR picture as the form lays it out.
inline constexpr QSize kQrImageSize{453, 377};

// Encodes `payload` (GB18030 bytes) as one symbol and stretches it over a picture of `size`.
QrImage buildQrImage(const QByteArray& payload, const QrImageOptions& options,
                     QSize size = kQrImageSize);

// Saves the picture as a Windows bitmap, replacing the file atomically: on failure (a full
// disk included) the old file stays whole and platform::FileWriteError (naming the file and
// the reason) is thrown.
void saveBitmap(const QImage& image, const QString& path);

} // namespace invoice
