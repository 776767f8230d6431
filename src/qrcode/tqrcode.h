#pragma once

#include "qrcode/core/encoder.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPicture>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;

// The QR image component: encodes its Code as one QR Code symbol or a series of symbols and
// draws them into its own picture, a 32-bit bitmap (picBMP) or a vector picture (picEMF,
// picWMF). Nearly every property write repaints everything from the current data. It needs no
// parent and no window: the picture is read through Picture (or metafile()).
//
// The encoding state lives in qrcode::Encoder; this class adds the picture, the painting
// properties and the events. Events are callbacks rather than signals so that an exception
// thrown by a handler leaves the property write that fired it.
class TQRCode : public QObject {
    Q_OBJECT

public:
    enum TPictures { picBMP, picEMF, picWMF };
    Q_ENUM(TPictures)
    enum TLocation { locLeft, locCenter, locRight };
    Q_ENUM(TLocation)
    enum TQRMode {
        qrSingle = qrcode::qrSingle,
        qrConnect = qrcode::qrConnect,
        qrPlus = qrcode::qrPlus
    };
    Q_ENUM(TQRMode)
    enum TNumbering { nbrNone, nbrHead, nbrTail, nbrIfVoid };
    Q_ENUM(TNumbering)

    // Sender is the component; Watch is true while the change comes from clipboard watching.
    using TNotifyWatchEvent = std::function<void(TQRCode* Sender, bool Watch)>;

private:
    Q_PROPERTY(QByteArray Code READ Code WRITE setCode)
    Q_PROPERTY(bool BinaryOperation READ BinaryOperation WRITE setBinaryOperation)
    Q_PROPERTY(TQRMode Mode READ Mode WRITE setMode)
    Q_PROPERTY(int Count READ Count WRITE setCount)
    Q_PROPERTY(int Column READ Column WRITE setColumn)
    Q_PROPERTY(TNumbering Numbering READ Numbering WRITE setNumbering)
    Q_PROPERTY(QString CommentUp READ CommentUp WRITE setCommentUp)
    Q_PROPERTY(QString CommentDown READ CommentDown WRITE setCommentDown)
    Q_PROPERTY(TLocation CommentUpLoc READ CommentUpLoc WRITE setCommentUpLoc)
    Q_PROPERTY(TLocation CommentDownLoc READ CommentDownLoc WRITE setCommentDownLoc)
    Q_PROPERTY(bool Usejis READ Usejis WRITE setUsejis)
    Q_PROPERTY(int SymbolLeft READ SymbolLeft WRITE setSymbolLeft)
    Q_PROPERTY(int SymbolTop READ SymbolTop WRITE setSymbolTop)
    Q_PROPERTY(int SymbolSpaceUp READ SymbolSpaceUp WRITE setSymbolSpaceUp)
    Q_PROPERTY(int SymbolSpaceDown READ SymbolSpaceDown WRITE setSymbolSpaceDown)
    Q_PROPERTY(int SymbolSpaceLeft READ SymbolSpaceLeft WRITE setSymbolSpaceLeft)
    Q_PROPERTY(int SymbolSpaceRight READ SymbolSpaceRight WRITE setSymbolSpaceRight)
    Q_PROPERTY(int Version READ Version WRITE setVersion)
    Q_PROPERTY(int Emode READ Emode WRITE setEmode)
    Q_PROPERTY(int Eclevel READ Eclevel WRITE setEclevel)
    Q_PROPERTY(int Masktype READ Masktype WRITE setMasktype)
    Q_PROPERTY(int Pxmag READ Pxmag WRITE setPxmag)
    Q_PROPERTY(int Angle READ Angle WRITE setAngle)
    Q_PROPERTY(bool Reverse READ Reverse WRITE setReverse)
    Q_PROPERTY(bool Match READ Match WRITE setMatch)
    Q_PROPERTY(QFont ComFont READ ComFont WRITE setComFont)
    Q_PROPERTY(QColor ComFontColor READ ComFontColor WRITE setComFontColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(QColor SymbolColor READ SymbolColor WRITE setSymbolColor)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(TPictures SymbolPicture READ SymbolPicture WRITE setSymbolPicture)
    Q_PROPERTY(bool SymbolEnabled READ SymbolEnabled WRITE setSymbolEnabled)
    Q_PROPERTY(bool SymbolDebug READ SymbolDebug WRITE setSymbolDebug)
    Q_PROPERTY(bool ClearOption READ ClearOption WRITE setClearOption)
    Q_PROPERTY(bool ClipWatch READ ClipWatch WRITE setClipWatch)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(QImage Picture READ Picture WRITE setPicture)

    Q_PROPERTY(int Len READ Len)
    Q_PROPERTY(bool Binary READ Binary)
    Q_PROPERTY(int Parity READ Parity)
    Q_PROPERTY(int EmodeR READ EmodeR)
    Q_PROPERTY(int MasktypeR READ MasktypeR)
    Q_PROPERTY(bool SymbolDisped READ SymbolDisped)
    Q_PROPERTY(int SymbolWidth READ SymbolWidth)
    Q_PROPERTY(int SymbolHeight READ SymbolHeight)
    Q_PROPERTY(int SymbolWidthS READ SymbolWidthS)
    Q_PROPERTY(int SymbolHeightS READ SymbolHeightS)
    Q_PROPERTY(int SymbolWidthA READ SymbolWidthA)
    Q_PROPERTY(int SymbolHeightA READ SymbolHeightA)
    Q_PROPERTY(int QuietZone READ QuietZone)
    Q_PROPERTY(int Capacity READ Capacity)
    Q_PROPERTY(QStringList PBM READ PBM)

public:
    explicit TQRCode(QObject* owner = nullptr);
    ~TQRCode() override;

    // Writing Code fires OnChangeCode, stores and converts the text, paints and fires
    // OnChangedCode. The text is taken as bytes (GB18030 for Chinese text).
    QByteArray Code() const;
    void setCode(const QByteArray& code);
    bool BinaryOperation() const { return encoder_.BinaryOperation(); }
    void setBinaryOperation(bool on);

    // Out-of-range values of these are ignored: nothing changes and nothing is painted.
    TQRMode Mode() const { return static_cast<TQRMode>(encoder_.Mode()); }
    void setMode(TQRMode mode);
    int Count() const { return encoder_.Count(); }
    void setCount(int count);
    int Column() const { return encoder_.Column(); }
    void setColumn(int column);
    TNumbering Numbering() const { return numbering_; }
    void setNumbering(TNumbering numbering);
    int Version() const { return encoder_.Version(); }
    void setVersion(int version);
    int Emode() const { return encoder_.Emode(); }
    void setEmode(int mode);
    int Eclevel() const { return encoder_.Eclevel(); }
    void setEclevel(int level);
    int Masktype() const { return encoder_.Masktype(); }
    void setMasktype(int mask);
    int Pxmag() const { return pxmag_; }
    void setPxmag(int pxmag);
    int Angle() const { return angle_; }
    void setAngle(int angle);

    QString CommentUp() const { return commentUp_; }
    void setCommentUp(const QString& text);
    QString CommentDown() const { return commentDown_; }
    void setCommentDown(const QString& text);
    TLocation CommentUpLoc() const { return commentUpLoc_; }
    void setCommentUpLoc(TLocation location);
    TLocation CommentDownLoc() const { return commentDownLoc_; }
    void setCommentDownLoc(TLocation location);
    bool Usejis() const { return encoder_.Usejis(); }
    void setUsejis(bool on) { encoder_.setUsejis(on); }

    int SymbolLeft() const { return symbolLeft_; }
    void setSymbolLeft(int pixels);
    int SymbolTop() const { return symbolTop_; }
    void setSymbolTop(int pixels);
    int SymbolSpaceUp() const { return spaceUp_; }
    void setSymbolSpaceUp(int pixels);
    int SymbolSpaceDown() const { return spaceDown_; }
    void setSymbolSpaceDown(int pixels);
    int SymbolSpaceLeft() const { return spaceLeft_; }
    void setSymbolSpaceLeft(int pixels);
    int SymbolSpaceRight() const { return spaceRight_; }
    void setSymbolSpaceRight(int pixels);

    bool Reverse() const { return reverse_; }
    void setReverse(bool on);
    // Match sizes the control and picture to the series; off, the series is drawn into the
    // picture as it is. Match off forces picBMP; Match on turns Transparent off.
    bool Match() const { return match_; }
    void setMatch(bool on);
    // The font of the comments; its colour is ComFontColor.
    QFont ComFont() const { return comFont_; }
    void setComFont(const QFont& font);
    QColor ComFontColor() const { return comFontColor_; }
    void setComFontColor(const QColor& color);
    // Transparent leaves the background unfilled; it turns Match off and forces picBMP.
    bool Transparent() const { return transparent_; }
    void setTransparent(bool on);
    QColor SymbolColor() const { return symbolColor_; }
    void setSymbolColor(const QColor& color);
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& color);
    TPictures SymbolPicture() const { return symbolPicture_; }
    void setSymbolPicture(TPictures kind);
    bool SymbolEnabled() const { return symbolEnabled_; }
    void setSymbolEnabled(bool on);
    bool SymbolDebug() const { return symbolDebug_; }
    void setSymbolDebug(bool on) { symbolDebug_ = on; }
    bool ClearOption() const { return clearOption_; }
    void setClearOption(bool on);
    bool ClipWatch() const { return clipWatch_; }
    void setClipWatch(bool on);

    // The control's size; with Match on, painting sets it to the series.
    int Width() const { return width_; }
    void setWidth(int pixels) { width_ = pixels; }
    int Height() const { return height_; }
    void setHeight(int pixels) { height_ = pixels; }
    // The bitmap for picBMP; for the vector kinds, the vector picture drawn into a bitmap.
    QImage Picture() const;
    void setPicture(const QImage& picture);
    // The vector picture of picEMF and picWMF, and the same as SVG.
    const QPicture& metafile() const { return metafile_; }
    QByteArray metafileSvg() const;

    int Len() const { return encoder_.Len(); }
    bool Binary() const { return encoder_.Binary(); }
    int Parity() const { return encoder_.Parity(); }
    int EmodeR() const { return encoder_.EmodeR(); }
    int MasktypeR() const { return encoder_.MasktypeR(); }
    bool SymbolDisped() const { return symbolDisped_; }
    int SymbolWidth() const { return (encoder_.modules() + 8) * pxmag_; }
    int SymbolHeight() const { return SymbolWidth(); }
    int SymbolWidthS() const { return SymbolWidth() + spaceLeft_ + spaceRight_; }
    int SymbolHeightS() const { return SymbolHeight() + spaceUp_ + spaceDown_; }
    int SymbolWidthA() const;
    int SymbolHeightA() const;
    int QuietZone() const { return 4 * pxmag_; }
    int Capacity() const { return encoder_.Capacity(); }
    // Rebuilt from the last split on every read.
    QStringList PBM();

    // Split, check, encode and draw every symbol. Throws qrcode::SettingsError when the
    // settings check fails (no sequence of property writes leads there).
    virtual void PaintSymbols();
    virtual void ClearSymbols();
    // The picture onto the clipboard: a bitmap as an image, a vector picture as SVG and as an
    // image. No text, so that clipboard watching leaves Code alone.
    virtual void CopyToClipboard();
    // Clipboard text, as GB18030 bytes, into Code.
    virtual void PasteFromClipboard();
    virtual void RepaintSymbols() { PaintSymbols(); }

    TNotifyWatchEvent OnChangeCode;
    TNotifyWatchEvent OnPaintSymbol;
    TNotifyWatchEvent OnPaintedSymbol;
    TNotifyWatchEvent OnChangedCode;

protected:
    virtual void DoChangeCode();
    virtual void DoPaintSymbol();
    virtual void DoPaintedSymbol();
    virtual void DoChangedCode();
    virtual void DoClipboardChange();

private:
    enum class Holds { Nothing, Bitmap, Metafile };

    // A write the encoder accepted ends in a paint; a refused one changes nothing.
    void paintIf(bool accepted) {
        if (accepted)
            PaintSymbols();
    }
    // A property write that ends in a paint.
    template <typename T> void storeAndPaint(T& field, const T& value) {
        field = value;
        PaintSymbols();
    }

    void prepareBitmap();
    bool encodeToDraw(int k);
    void matchControlToSeries();
    void drawBitmapSymbol(int k);
    void drawMetafileSymbol(int k);
    QPoint firstModule() const;
    void drawModules(QPainter& painter) const;
    void fillModulesInBitmap();
    void drawComments(QPainter& painter) const;
    void numberComments(int k, const QString& baseUp, const QString& baseDown);
    void finishMetafile(bool complete);
    void turnPicture(int angle);
    void RotatePicture(int angle);
    void MirrorPicture();
    void WatchClipboard();
    void clipboardChanged();

    qrcode::Encoder encoder_;
    TNumbering numbering_ = nbrIfVoid;
    QString commentUp_;
    QString commentDown_;
    TLocation commentUpLoc_ = locLeft;
    TLocation commentDownLoc_ = locLeft;
    int symbolLeft_ = 0;
    int symbolTop_ = 0;
    int spaceUp_ = 0;
    int spaceDown_ = 0;
    int spaceLeft_ = 0;
    int spaceRight_ = 0;
    int pxmag_ = 1;
    int angle_ = 0;
    bool reverse_ = false;
    bool match_ = true;
    QFont comFont_;
    QColor comFontColor_ = Qt::black;
    bool transparent_ = false;
    QColor symbolColor_ = Qt::black;
    QColor backColor_ = Qt::white;
    TPictures symbolPicture_ = picBMP;
    bool symbolEnabled_ = true;
    bool symbolDebug_ = false;
    bool clearOption_ = false;
    bool clipWatch_ = false;
    bool symbolDisped_ = false;
    bool watch_ = false;
    int width_ = 105;
    int height_ = 105;

    Holds holds_ = Holds::Nothing;
    QImage bitmap_;
    QPicture metafile_;
    std::unique_ptr<QPainter> metafilePainter_; // open while a vector series is drawn
    QMetaObject::Connection clipboardConnection_;
    std::function<void()> clipboardChangeHandler_;
};
