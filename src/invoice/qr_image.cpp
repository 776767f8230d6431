#include "invoice/qr_image.h"

#include "platform/atomic_file.h"
#include "qrcode/tqrcode.h"

#include <QBuffer>
#include <QPainter>

namespace invoice {

QrImage buildQrImage(const QByteArray& payload, const QrImageOptions& options, QSize size) {
    TQRCode qr;
    qr.setEclevel(options.eclevel);
    qr.setPxmag(options.pxmag);
    qr.setVersion(options.version);
    qr.setSymbolPicture(TQRCode::picBMP);
    qr.setMatch(true);
    qr.setUsejis(options.usejis);
    qr.setCode(payload);
    const bool fits = qr.SymbolDisped();
    qr.setBackColor(Qt::white);
    qr.setSymbolColor(Qt::black);
    qr.setAngle(0);

    QImage stretched(size, QImage::Format_RGB32);
    stretched.fill(Qt::white);
    QPainter painter(&stretched);
    // Nearest pixels keep every module pure black or white when stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), size), qr.Picture());
    painter.end();
    return {stretched, fits};
}

void saveBitmap(const QImage& image, const QString& path) {
    // Encoded in memory first, so that the file is only ever replaced by a whole bitmap.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        throw platform::FileWriteError(path);
    platform::writeFileAtomically(path, bytes);
}

} // namespace invoice
