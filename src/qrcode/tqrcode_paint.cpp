// Painting: the series laid out in cells of Column symbols per row, each symbol with its
// quiet zone, spaces and comments, then turned by Angle and mirrored by Reverse.

#include "qrcode/picture_transform.h"
#include "qrcode/tqrcode.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void TQRCode::PaintSymbols() {
    if (!symbolEnabled_)
        return;
    symbolDisped_ = false;
    encoder_.SplitData();
    encoder_.CheckSettings();
    DoPaintSymbol();

    prepareBitmap();
    const int savedLeft = symbolLeft_;
    const int savedTop = symbolTop_;
    if (!match_) {
        // The position is given in the frame as shown: bring it, and the picture, back into
        // the frame the series is drawn in. The mirror is undone before the turn, as it was
        // applied after it.
        switch (angle_) {
        case 90:
            symbolLeft_ = savedTop;
            symbolTop_ = width_ - savedLeft - SymbolHeightA();
            break;
        case 180:
            symbolLeft_ = width_ - savedLeft - SymbolWidthA();
            symbolTop_ = height_ - savedTop - SymbolHeightA();
            break;
        case 270:
            symbolLeft_ = height_ - savedTop - SymbolWidthA();
            symbolTop_ = savedLeft;
            break;
        default:
            break;
        }
        MirrorPicture();
        turnPicture((360 - angle_) % 360);
    }

    const int left0 = symbolLeft_;
    const int top0 = symbolTop_;
    const QString baseUp = commentUp_;
    const QString baseDown = commentDown_;
    for (int k = 1; k <= Count(); ++k) {
        symbolDisped_ = false;
        symbolLeft_ = left0 + (k - 1) % Column() * SymbolWidthS();
        symbolTop_ = top0 + (k - 1) / Column() * SymbolHeightS();
        if (Count() > 1)
            numberComments(k, baseUp, baseDown);
        if (symbolPicture_ == picBMP)
            drawBitmapSymbol(k);
        else
            drawMetafileSymbol(k);
        if (!symbolDisped_)
            break;
    }
    finishMetafile(symbolDisped_);
    commentDown_ = baseDown;
    commentUp_ = baseUp;
    symbolTop_ = savedTop;
    symbolLeft_ = savedLeft;

    if (!match_ || symbolDisped_)
        RotatePicture(angle_);
    DoPaintedSymbol();
    if (!symbolDisped_ && clearOption_ && !symbolDebug_)
        ClearSymbols();
}

// The picture as a 32-bit bitmap; an empty one takes the control's size.
void TQRCode::prepareBitmap() {
    if (holds_ == Holds::Metafile) {
        metafile_ = QPicture();
        bitmap_ = QImage();
    }
    if (bitmap_.isNull() && width_ > 0 && height_ > 0) {
        bitmap_ = QImage(width_, height_, QImage::Format_RGB32);
        bitmap_.fill(Qt::white);
    } else if (!bitmap_.isNull() && bitmap_.format() != QImage::Format_RGB32) {
        bitmap_ = bitmap_.convertToFormat(QImage::Format_RGB32);
    }
    holds_ = bitmap_.isNull() ? Holds::Nothing : Holds::Bitmap;
}

void TQRCode::numberComments(int k, const QString& baseUp, const QString& baseDown) {
    const QString n = QString::number(k);
    auto numbered = [&](const QString& base) {
        switch (numbering_) {
        case nbrHead:
            return base.isEmpty() ? n : n + ' ' + base;
        case nbrTail:
            return base.isEmpty() ? n : base + ' ' + n;
        case nbrIfVoid:
            return base.isEmpty() ? n : base;
        default:
            return base;
        }
    };
    commentUp_ = numbered(baseUp);
    commentDown_ = numbered(baseDown);
}

// Encodes symbol k; false when there is nothing to draw: the symbol failed (SymbolDisped stays
// false), or SymbolDebug asks for encoding alone.
bool TQRCode::encodeToDraw(int k) {
    if (!encoder_.EncodeSymbol(k))
        return false;
    if (symbolDebug_) {
        symbolDisped_ = true;
        return false;
    }
    return true;
}

void TQRCode::matchControlToSeries() {
    width_ = SymbolWidthA() + symbolLeft_;
    height_ = SymbolHeightA() + symbolTop_;
}

void TQRCode::drawBitmapSymbol(int k) {
    if (!encodeToDraw(k))
        return;
    if (match_ && k == 1) {
        matchControlToSeries();
        // The old content stays where the new size still covers it.
        if (width_ <= 0 || height_ <= 0)
            bitmap_ = QImage();
        else if (bitmap_.size() != QSize(width_, height_))
            bitmap_ = bitmap_.copy(0, 0, width_, height_);
        holds_ = bitmap_.isNull() ? Holds::Nothing : Holds::Bitmap;
    }
    if (!bitmap_.isNull()) {
        QPainter painter(&bitmap_);
        if (!transparent_ && k == 1) {
            // One fill for the background and quiet zones of the whole series.
            const QPoint from = match_ ? QPoint(0, 0) : QPoint(symbolLeft_, symbolTop_);
            const QPoint to(symbolLeft_ + SymbolWidthA(), symbolTop_ + SymbolHeightA());
            painter.fillRect(QRect(from, QSize(to.x() - from.x(), to.y() - from.y())), backColor_);
        }
        painter.end();
        fillModulesInBitmap();
        if (!commentUp_.isEmpty() || !commentDown_.isEmpty()) {
            painter.begin(&bitmap_);
            drawComments(painter);
        }
    }
    symbolDisped_ = true;
}

void TQRCode::drawMetafileSymbol(int k) {
    if (!encodeToDraw(k))
        return;
    if (k == 1) {
        matchControlToSeries();
        bitmap_ = QImage();
        metafile_ = QPicture();
        holds_ = Holds::Metafile;
        metafilePainter_ = std::make_unique<QPainter>(&metafile_);
        metafilePainter_->fillRect(QRect(0, 0, width_, height_), backColor_);
    }
    if (metafilePainter_) {
        drawModules(*metafilePainter_);
        drawComments(*metafilePainter_);
    }
    symbolDisped_ = true;
}

// Closes the vector picture of a series; a complete series is one pixel larger than the
// control in each direction.
void TQRCode::finishMetafile(bool complete) {
    if (!metafilePainter_)
        return;
    metafilePainter_->end();
    metafilePainter_.reset();
    const int grow = complete ? 1 : 0;
    metafile_.setBoundingRect(QRect(0, 0, width_ + grow, height_ + grow));
}

// The first pixel of module (0, 0) of the current symbol.
QPoint TQRCode::firstModule() const {
    return {symbolLeft_ + spaceLeft_ + QuietZone(), symbolTop_ + spaceUp_ + QuietZone()};
}

// One rectangle per horizontal run of dark modules.
void TQRCode::drawModules(QPainter& painter) const {
    const QPoint origin = firstModule();
    const int p = pxmag_;
    qrcode::forEachDarkRun(encoder_.matrix(), [&](int row, int first, int end) {
        painter.fillRect(origin.x() + first * p, origin.y() + row * p, (end - first) * p, p,
                         symbolColor_);
    });
}

// The same rectangles written straight into the bitmap's rows, clipped to the bitmap.
void TQRCode::fillModulesInBitmap() {
    const QPoint origin = firstModule();
    const int p = pxmag_;
    const QRgb colour = symbolColor_.rgb();
    const int width = bitmap_.width();
    const int height = bitmap_.height();
    uchar* const bits = bitmap_.bits();
    const qsizetype stride = bitmap_.bytesPerLine();
    qrcode::forEachDarkRun(encoder_.matrix(), [&](int row, int first, int end) {
        const int left = std::max(origin.x() + first * p, 0);
        const int right = std::min(origin.x() + end * p, width);
        const int top = std::max(origin.y() + row * p, 0);
        const int bottom = std::min(origin.y() + (row + 1) * p, height);
        for (int y = top; y < bottom && left < right; ++y)
            std::fill(reinterpret_cast<QRgb*>(bits + y * stride) + left,
                      reinterpret_cast<QRgb*>(bits + y * stride) + right, colour);
    });
}

// The comments in ComFont on a BackColor ground: the upper one at the top of the cell, or
// rising above it so that it ends where the symbol begins; the lower one at the bottom of the
// cell, or just under the symbol.
void TQRCode::drawComments(QPainter& painter) const {
    painter.setFont(comFont_);
    painter.setPen(comFontColor_);
    const QFontMetrics metrics = painter.fontMetrics();
    auto draw = [&](const QString& text, TLocation location, auto topOf) {
        if (text.isEmpty())
            return;
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        int offset = 0;
        if (location == locCenter)
            offset = (SymbolWidthS() - w) / 2;
        else if (location == locRight)
            offset = SymbolWidthS() - w;
        const QRect box(symbolLeft_ + std::max(offset, 0), topOf(h), w, h);
        painter.fillRect(box, backColor_);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    draw(commentUp_, commentUpLoc_,
         [&](int h) { return std::min(symbolTop_ + spaceUp_ - h, symbolTop_); });
    draw(commentDown_, commentDownLoc_, [&](int h) {
        const int below = symbolTop_ + spaceUp_ + SymbolHeight();
        return std::max(below + spaceDown_ - h, below);
    });
}

void TQRCode::turnPicture(int angle) {
    if (holds_ != Holds::Bitmap || symbolPicture_ != picBMP)
        return;
    if (angle != 90 && angle != 180 && angle != 270)
        return;
    bitmap_ = qrpicture::turnedClockwise(bitmap_, angle);
    if (angle != 180)
        std::swap(width_, height_);
}

void TQRCode::RotatePicture(int angle) {
    turnPicture(angle);
    MirrorPicture();
}

void TQRCode::MirrorPicture() {
    if (holds_ == Holds::Bitmap && symbolPicture_ == picBMP && reverse_)
        bitmap_ = qrpicture::mirrored(bitmap_);
}
