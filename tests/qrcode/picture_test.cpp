// The pictures TQRCode paints: geometry, series, comments, rotation, mirroring and the vector
// kinds.

#include "decoder.h"
#include "qrcode/tqrcode.h"

#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

bool isDark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// The picture searched by the decoder, as a camera image would be, at four times its size.
std::optional<qrtest::Decoded> decodePicture(const QImage& picture) {
    const QImage grey =
        picture.scaled(picture.size() * 4).convertToFormat(QImage::Format_Grayscale8);
    return qrtest::decodeImage(grey.constBits(), grey.width(), grey.height(),
                               static_cast<int>(grey.bytesPerLine()), false);
}

std::string textOf(const std::optional<qrtest::Decoded>& decoded) {
    return decoded ? std::string(decoded->bytes.begin(), decoded->bytes.end()) : "(no symbol)";
}

// Every pixel of the picture against the PBM text of the same symbols: the picture is white
// but for the dark modules.
void expectMatchesPbm(TQRCode& code, int left, int top) {
    const QStringList pbm = code.PBM();
    const QImage picture = code.Picture();
    const int w = code.SymbolWidth();
    for (int y = 0; y < w; ++y) {
        const QStringList values = pbm[5 + y].split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(values.size(), w);
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(isDark(picture, left + x, top + y), values[x] == "1") << x << ", " << y;
        }
    }
}

TEST(Picture, OneSymbolPixelForPixel) {
    TQRCode code;
    code.setCode("piaoju");
    const QImage picture = code.Picture();
    EXPECT_EQ(picture.size(), QSize(29, 29));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(code.Width(), 29);
    EXPECT_EQ(code.Height(), 29);
    EXPECT_TRUE(code.SymbolDisped());
    EXPECT_TRUE(isDark(picture, 4, 4)); // the first module: the finder's corner
    EXPECT_FALSE(isDark(picture, 3, 4));
    EXPECT_FALSE(isDark(picture, 4, 3));
    expectMatchesPbm(code, 0, 0);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(textOf(decodePicture(picture)), "piaoju");
}

TEST(Picture, MagnificationAndVersion) {
    TQRCode code;
    code.setPxmag(3);
    code.setVersion(10);
    code.setEclevel(1);
    code.setCode("version ten");
    EXPECT_EQ(code.SymbolWidth(), 195);
    EXPECT_EQ(code.QuietZone(), 12);
    EXPECT_EQ(code.Picture().size(), QSize(195, 195));
    expectMatchesPbm(code, 0, 0);
    EXPECT_EQ(textOf(decodePicture(code.Picture())), "version ten");
}

TEST(Picture, ColoursOffsetAndSpaces) {
    TQRCode code;
    code.setSymbolColor(QColor(0, 0, 128));
    code.setBackColor(QColor(255, 255, 200));
    code.setSymbolLeft(5);
    code.setSymbolTop(7);
    code.setSymbolSpaceLeft(3);
    code.setSymbolSpaceUp(2);
    code.setSymbolSpaceRight(1);
    code.setCode("colours");
    const QImage picture = code.Picture();
    // The series starts at (5, 7); the whole picture is background but for the modules.
    EXPECT_EQ(picture.size(), QSize(5 + 3 + 29 + 1, 7 + 2 + 29));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 200));
    EXPECT_EQ(picture.pixel(5 + 3 + 4, 7 + 2 + 4), qRgb(0, 0, 128));
    EXPECT_EQ(picture.pixel(5 + 3 + 3, 7 + 2 + 4), qRgb(255, 255, 200));
    EXPECT_EQ(textOf(decodePicture(picture)), "colours");
}

// Five symbols, two per row: three rows of cells; the fifth in the first column of the third.
TEST(Picture, SeriesInColumns) {
    TQRCode code;
    code.setSymbolEnabled(false);
    code.setNumbering(TQRCode::nbrNone);
    code.setCount(5);
    code.setColumn(2);
    code.setSymbolSpaceRight(6);
    code.setSymbolSpaceDown(4);
    code.setCode("ABCDEFGHIJ");
    code.setSymbolEnabled(true);
    EXPECT_EQ(code.Mode(), TQRCode::qrConnect);
    const int cellW = code.SymbolWidthS();
    const int cellH = code.SymbolHeightS();
    EXPECT_EQ(cellW, 35);
    EXPECT_EQ(cellH, 33);
    EXPECT_EQ(code.SymbolWidthA(), 2 * cellW);
    EXPECT_EQ(code.SymbolHeightA(), 3 * cellH);
    const QImage picture = code.Picture();
    EXPECT_EQ(picture.size(), QSize(2 * cellW, 3 * cellH));
    const char* pieces[] = {"AB", "CD", "EF", "GH", "IJ"};
    for (int k = 0; k < 5; ++k) {
        const QRect cell((k % 2) * cellW, (k / 2) * cellH, 29, 29);
        const std::optional<qrtest::Decoded> decoded = decodePicture(picture.copy(cell));
        EXPECT_EQ(textOf(decoded), pieces[k]);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->sequenceIndex, k);
    }
    // The sixth cell stays background.
    const QRect empty(cellW, 2 * cellH, cellW, cellH);
    for (int y = empty.top(); y <= empty.bottom(); ++y) {
        for (int x = empty.left(); x <= empty.right(); ++x)
            ASSERT_FALSE(isDark(picture, x, y)) << x << ", " << y;
    }
}

// The text as it is drawn in `font`, black on white, to compare a picture's region with.
QImage textImage(const QString& text, const QFont& font) {
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter measure(&probe);
    measure.setFont(font);
    const QFontMetrics metrics = measure.fontMetrics();
    measure.end();
    QImage image(metrics.horizontalAdvance(text), metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return image;
}

// Comments numbered per symbol: each upper comment reads as expected in its cell, and the
// property reads its own text again after the paint.
TEST(Picture, NumberedComments) {
    struct Case {
        TQRCode::TNumbering numbering;
        QString up;
        QString down;
        QStringList upperTexts;
        QStringList lowerTexts;
    };
    const Case cases[] = {
        {TQRCode::nbrIfVoid, "", "", {"1", "2", "3"}, {"1", "2", "3"}},
        {TQRCode::nbrIfVoid, "X", "", {"X", "X", "X"}, {"1", "2", "3"}},
        {TQRCode::nbrHead, "X", "", {"1 X", "2 X", "3 X"}, {"1", "2", "3"}},
        {TQRCode::nbrTail, "X", "Y", {"X 1", "X 2", "X 3"}, {"Y 1", "Y 2", "Y 3"}},
        {TQRCode::nbrNone, "X", "", {"X", "X", "X"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upperTexts.join(',').toStdString());
        TQRCode code;
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(11);
        code.setSymbolEnabled(false);
        code.setComFont(font);
        code.setNumbering(c.numbering);
        code.setCommentUp(c.up);
        code.setCommentDown(c.down);
        code.setSymbolSpaceUp(20);
        code.setSymbolSpaceDown(20);
        code.setCount(3);
        code.setCode("123456");
        code.setSymbolEnabled(true);
        EXPECT_EQ(code.CommentUp(), c.up);
        EXPECT_EQ(code.CommentDown(), c.down);
        const QImage picture = code.Picture();
        for (int k = 0; k < 3; ++k) {
            const int left = k * code.SymbolWidthS();
            const QImage upper = textImage(c.upperTexts[k], font);
            EXPECT_EQ(picture.copy(QRect(QPoint(left, 0), upper.size())), upper) << k;
            if (c.lowerTexts.isEmpty())
                continue;
            const QImage lower = textImage(c.lowerTexts[k], font);
            const QPoint at(left, code.SymbolHeightS() - lower.height());
            EXPECT_EQ(picture.copy(QRect(at, lower.size())), lower) << k;
        }
    }
}

// Centred and right-aligned comments; one wider than the cell starts at its left edge; with no
// space above, the upper comment rises above the cell so that it ends where the symbol begins.
TEST(Picture, CommentPlacement) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(10);
    const QImage narrow = textImage("ab", font);
    const QImage wide = textImage("a comment wider than the cell", font);
    ASSERT_GT(wide.width(), 29);

    TQRCode code;
    code.setSymbolEnabled(false);
    code.setComFont(font);
    code.setSymbolSpaceDown(narrow.height());
    code.setSymbolTop(narrow.height());
    code.setCommentUp("ab");
    code.setCommentUpLoc(TQRCode::locRight);
    code.setCommentDown("ab");
    code.setCommentDownLoc(TQRCode::locCenter);
    code.setSymbolEnabled(true);
    QImage picture = code.Picture();
    EXPECT_EQ(picture.copy(QRect(QPoint(29 - narrow.width(), 0), narrow.size())), narrow);
    EXPECT_EQ(
        picture.copy(QRect(QPoint((29 - narrow.width()) / 2, narrow.height() + 29), narrow.size())),
        narrow);

    code.setCommentDown("");
    code.setCommentUp("a comment wider than the cell");
    code.setCommentUpLoc(TQRCode::locCenter);
    picture = code.Picture();
    EXPECT_EQ(picture.copy(QRect(QPoint(0, 0), QSize(29, wide.height()))),
              wide.copy(QRect(0, 0, 29, wide.height())));
}

// Turning swaps the control's width and height and maps every pixel; the turned symbol still
// reads.
TEST(Picture, Rotation) {
    TQRCode code;
    code.setSymbolSpaceRight(10); // not square, so that the turn shows
    code.setCode("turn me");
    const QImage upright = code.Picture();
    ASSERT_EQ(upright.size(), QSize(39, 29));
    const QTransform turns[] = {QTransform().rotate(90), QTransform().rotate(180),
                                QTransform().rotate(270)};
    for (int i = 0; i < 3; ++i) {
        const int angle = 90 * (i + 1);
        code.setAngle(angle);
        SCOPED_TRACE(angle);
        const QImage turned = code.Picture();
        EXPECT_EQ(turned, upright.transformed(turns[i]));
        EXPECT_EQ(QSize(code.Width(), code.Height()), turned.size());
        EXPECT_EQ(textOf(decodePicture(turned)), "turn me");
    }
    code.setAngle(45); // ignored
    EXPECT_EQ(code.Angle(), 270);
}

TEST(Picture, Mirroring) {
    TQRCode code;
    code.setSymbolSpaceRight(10);
    code.setCode("mirror");
    const QImage upright = code.Picture();
    code.setReverse(true);
    EXPECT_EQ(code.Picture(), upright.mirrored(true, false));
    // Turned first, then mirrored.
    code.setAngle(90);
    EXPECT_EQ(code.Picture(), upright.transformed(QTransform().rotate(90)).mirrored(true, false));
}

// Without Match the series is drawn into the picture as it is, at the position given in the
// frame as shown; the rest of the picture stays, turned back and forth with it.
TEST(Picture, DrawnIntoAPresentPicture) {
    QImage background(100, 60, QImage::Format_RGB32);
    background.fill(QColor(200, 220, 240));
    background.setPixel(0, 0, qRgb(255, 0, 0));
    for (int angle : {0, 90, 180, 270}) {
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << angle << (reverse ? " mirrored" : ""));
            TQRCode code;
            code.setSymbolEnabled(false);
            code.setMatch(false);
            code.setAngle(angle);
            code.setReverse(reverse);
            code.setPicture(background);
            code.setWidth(100);
            code.setHeight(60);
            code.setSymbolLeft(50);
            code.setSymbolTop(20);
            code.setCode("inside");
            code.setSymbolEnabled(true);
            for (int paint = 1; paint <= 2; ++paint) {
                SCOPED_TRACE(testing::Message() << "paint " << paint);
                const QImage picture = code.Picture();
                ASSERT_EQ(picture.size(), background.size());
                EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
                EXPECT_EQ(picture.pixel(99, 59), background.pixel(99, 59));
                if (!reverse) {
                    EXPECT_EQ(textOf(decodePicture(picture.copy(50, 20, 29, 29))), "inside");
                }
                EXPECT_EQ(textOf(decodePicture(reverse ? picture.mirrored(true, false) : picture)),
                          "inside");
                code.setSymbolColor(Qt::black); // paints again over the first
            }
        }
    }
}

// The vector kinds: one vector picture for the whole series, one pixel larger than the
// control, never turned or mirrored.
TEST(Picture, VectorPicture) {
    TQRCode code;
    code.setSymbolEnabled(false);
    code.setSymbolPicture(TQRCode::picEMF);
    code.setCount(3);
    code.setAngle(90);
    code.setReverse(true);
    code.setCode("vector series");
    code.setSymbolEnabled(true);
    EXPECT_TRUE(code.SymbolDisped());
    EXPECT_EQ(QSize(code.Width(), code.Height()), QSize(3 * 29, 29));
    EXPECT_EQ(code.metafile().boundingRect(), QRect(0, 0, 3 * 29 + 1, 30));

    const QImage picture = code.Picture();
    EXPECT_EQ(picture.size(), QSize(3 * 29 + 1, 30));
    const std::optional<qrtest::Decoded> first = decodePicture(picture.copy(0, 0, 29, 29));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->sequenceIndex, 0);

    QSvgRenderer svg(code.metafileSvg());
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 3 * 29 + 1, 30));
    QImage drawn(svg.viewBox().size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    EXPECT_EQ(textOf(decodePicture(drawn.copy(29, 0, 29, 29))), "r ser");
}

} // namespace
