/*
 * Qt object that wraps the encoder and holds the drawing settings. Code setters forward to
 * encoder_ and pass its result to paintIf, while drawing setters store a value and repaint. The
 * result is kept in either bitmap_ or metafile_, and holds_ records which one is filled. The Do…
 * methods call optional callbacks with watch_; the code-change callbacks fire only while
 * symbolEnabled_ is set.
 */
#include "qrcode/tqrcode.h"

#include "qrcode/core/pbm.h"

#include <QPainter>

#include <algorithm>

TQRCode::TQRCode(QObject* owner) : QObject(owner) {
    // The lambda captures this so that DoClipboardChange can reach WatchClipboard.
    clipboardChangeHandler_ = [this] { WatchClipboard(); };
}

TQRCode::~TQRCode() {
    // Clipboard watching is switched off before the object, which the stored handler captures, is
    // destroyed.
    setClipWatch(false);
}

QByteArray TQRCode::Code() const {
    const std::string& code = encoder_.Code();
    // The bytes are copied with an explicit size, so embedded zero bytes survive.
    return {code.data(), static_cast<qsizetype>(code.size())};
}

void TQRCode::setCode(const QByteArray& code) {
    // The before-change callback runs first and the after-change callback runs after painting, so
    // handlers see the old code and then the new picture.
    DoChangeCode();
    encoder_.setCode(std::string_view(code.constData(), static_cast<std::size_t>(code.size())));
    PaintSymbols();
    DoChangedCode();
}

void TQRCode::setBinaryOperation(bool on) {
    encoder_.setBinaryOperation(on);
    PaintSymbols();
}

void TQRCode::setMode(TQRMode mode) {
    paintIf(encoder_.setMode(mode));
}

void TQRCode::setCount(int count) {
    paintIf(encoder_.setCount(count));
}

void TQRCode::setColumn(int column) {
    paintIf(encoder_.setColumn(column));
}

void TQRCode::setNumbering(TNumbering numbering) {
    // Out-of-range values are ignored without any repaint.
    if (numbering < nbrNone || numbering > nbrIfVoid)
        return;
    numbering_ = numbering;
    // The value is stored either way, but a repaint happens only for a series of more than one
    // symbol.
    if (Count() > 1)
        PaintSymbols();
}

void TQRCode::setVersion(int version) {
    paintIf(encoder_.setVersion(version));
}

void TQRCode::setEmode(int mode) {
    paintIf(encoder_.setEmode(mode));
}

void TQRCode::setEclevel(int level) {
    paintIf(encoder_.setEclevel(level));
}

void TQRCode::setMasktype(int mask) {
    paintIf(encoder_.setMasktype(mask));
}

void TQRCode::setPxmag(int pxmag) {
    // Values outside 1..10 are ignored.
    if (pxmag >= 1 && pxmag <= 10)
        storeAndPaint(pxmag_, pxmag);
}

void TQRCode::setAngle(int angle) {
    if (angle == 0 || angle == 90 || angle == 180 || angle == 270)
        storeAndPaint(angle_, angle);
}

void TQRCode::setCommentUp(const QString& text) {
    storeAndPaint(commentUp_, text);
}

void TQRCode::setCommentDown(const QString& text) {
    storeAndPaint(commentDown_, text);
}

void TQRCode::setCommentUpLoc(TLocation location) {
    commentUpLoc_ = location;
    if (!commentUp_.isEmpty())
        PaintSymbols();
}

void TQRCode::setCommentDownLoc(TLocation location) {
    commentDownLoc_ = location;
    if (!commentDown_.isEmpty())
        PaintSymbols();
}

void TQRCode::setSymbolLeft(int pixels) {
    storeAndPaint(symbolLeft_, pixels);
}
void TQRCode::setSymbolTop(int pixels) {
    storeAndPaint(symbolTop_, pixels);
}
void TQRCode::setSymbolSpaceUp(int pixels) {
    storeAndPaint(spaceUp_, pixels);
}
void TQRCode::setSymbolSpaceDown(int pixels) {
    storeAndPaint(spaceDown_, pixels);
}
void TQRCode::setSymbolSpaceLeft(int pixels) {
    storeAndPaint(spaceLeft_, pixels);
}
void TQRCode::setSymbolSpaceRight(int pixels) {
    storeAndPaint(spaceRight_, pixels);
}
void TQRCode::setReverse(bool on) {
    storeAndPaint(reverse_, on);
}

void TQRCode::setMatch(bool on) {
    // Match and Transparent exclude each other. Turning Match off also forces a bitmap, in line
    // with setSymbolPicture's rule.
    match_ = on;
    if (on)
        transparent_ = false;
    else
        symbolPicture_ = picBMP;
    PaintSymbols();
}

void TQRCode::setComFont(const QFont& font) {
    storeAndPaint(comFont_, font);
}
void TQRCode::setComFontColor(const QColor& color) {
    storeAndPaint(comFontColor_, color);
}

void TQRCode::setTransparent(bool on) {
    transparent_ = on;
    if (on) {
        match_ = false;
        symbolPicture_ = picBMP;
    }
    PaintSymbols();
}

void TQRCode::setSymbolColor(const QColor& color) {
    storeAndPaint(symbolColor_, color);
}
void TQRCode::setBackColor(const QColor& color) {
    storeAndPaint(backColor_, color);
}

void TQRCode::setSymbolPicture(TPictures kind) {
    // A vector picture is always sized to the series: without Match only a bitmap will do.
    if (!match_) {
        // The requested kind is dropped and no repaint happens.
        symbolPicture_ = picBMP;
        return;
    }
    if (kind >= picBMP && kind <= picWMF)
        storeAndPaint(symbolPicture_, kind);
}

void TQRCode::setSymbolEnabled(bool on) {
    // Only enabling repaints; disabling keeps the current picture.
    if (on == symbolEnabled_)
        return;
    symbolEnabled_ = on;
    if (on)
        PaintSymbols();
}

void TQRCode::setClearOption(bool on) {
    // Only a change from false to true can clear, and then only when symbolDisped_ is false.
    if (!on || clearOption_) {
        clearOption_ = on;
        return;
    }
    clearOption_ = true;
    if (!symbolDisped_)
        ClearSymbols();
}

int TQRCode::SymbolWidthA() const {
    // With 5 symbols in 3 columns the series is 3 symbols wide, and (5 + 3 − 1) / 3 = 2 rows high.
    return std::min(Count(), Column()) * SymbolWidthS();
}

int TQRCode::SymbolHeightA() const {
    return (Count() + Column() - 1) / Column() * SymbolHeightS();
}

QImage TQRCode::Picture() const {
    // A metafile is drawn onto white at its bounding-rect size, shifted so that its top-left
    // corner lands at the origin.
    if (holds_ != Holds::Metafile)
        return bitmap_;
    const QRect bounds = metafile_.boundingRect();
    QImage image(bounds.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPicture(-bounds.topLeft(), metafile_);
    return image;
}

void TQRCode::setPicture(const QImage& picture) {
    // Setting a bitmap discards any metafile, and a null image leaves holds_ at Nothing.
    bitmap_ = picture;
    metafile_ = QPicture();
    holds_ = picture.isNull() ? Holds::Nothing : Holds::Bitmap;
}

QStringList TQRCode::PBM() {
    std::vector<std::string> lines;
    qrcode::BuildPBM(encoder_, pxmag_, lines);
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        out.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    return out;
}

void TQRCode::ClearSymbols() {
    symbolDisped_ = false;
    bitmap_ = QImage();
    metafile_ = QPicture();
    holds_ = Holds::Nothing;
}

void TQRCode::DoChangeCode() {
    if (symbolEnabled_ && OnChangeCode)
        OnChangeCode(this, watch_);
}

void TQRCode::DoPaintSymbol() {
    if (OnPaintSymbol)
        OnPaintSymbol(this, watch_);
}

void TQRCode::DoPaintedSymbol() {
    if (OnPaintedSymbol)
        OnPaintedSymbol(this, watch_);
}

void TQRCode::DoChangedCode() {
    if (symbolEnabled_ && OnChangedCode)
        OnChangedCode(this, watch_);
}

void TQRCode::DoClipboardChange() {
    if (clipboardChangeHandler_)
        clipboardChangeHandler_();
}
