/*
 * Checks the QR bitmap that tobmpClick writes as 555.bmp in the program folder. The tests read
 * back its size and, through a test decoder, its payload bytes. They also check that a payload too
 * long for the symbol is refused and that a date which does not parse writes nothing. printClock
 * is replaced so that the time inside the payload is fixed.
 */
#include "platform/encoding.h"

#include "entry_fixture.h"
#include "qrcode/decoder.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Loads the file, turns it into 8-bit grey and decodes it, passing bytesPerLine because scan lines
// may be padded. Gives nullopt when the file does not load or holds no readable symbol.
std::optional<QByteArray> decodeFile(const QString& path) {
    QImage image(path);
    if (image.isNull())
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_Grayscale8);
    const auto decoded = qrtest::decodeImage(image.constBits(), image.width(), image.height(),
                                             static_cast<int>(image.bytesPerLine()), false);
    if (!decoded)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(decoded->bytes.data()),
                      static_cast<qsizetype>(decoded->bytes.size()));
}

} // namespace

TEST(QrImage, SavedBitmapIsStretchedAndCarriesThePayloadBytes) {
    EntryFixture f;
    f.global.strbl1 = QStringLiteral("税务");
    f.global.strbl2 = QStringLiteral("B");
    f.global.strbl3 = QStringLiteral("C");
    f.fill();
    f.tab.printClock = [] { return QTime(14, 7, 9); };
    ASSERT_TRUE(f.tab.tobmpClick());
    EXPECT_TRUE(f.prompt->texts().isEmpty());
    const QString payload = f.tab.Edit55->text();
    // The variables surround the date digits of fill and 140709 from the clock. Then come the
    // total 156.5 (120.5 + 36), the invoice code, number, payee number and cashier, joined by
    // bars.
    EXPECT_EQ(payload,
              QStringLiteral(
                  "税务|B20261201140709C|156.5|144031900111|00012345|92440300L123|系统管理员"));
    const QString path = f.db.program.file("555.bmp");
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(453, 377));
    // The decoder gives bytes, so the payload is compared in its GB18030 form.
    EXPECT_EQ(decodeFile(path), platform::toGb18030(payload));
}

TEST(QrImage, PayloadBeyondTheSymbolsCapacityIsSavedEmptyAndSaidSo) {
    // 213 bytes still fit in the symbol; at 214 the tab writes an empty symbol and a message
    // naming the size.
    for (int size : {213, 214}) {
        EntryFixture f;
        f.fill();
        f.tab.ComboBox11->setEditText(QStringLiteral("A"));
        f.tab.printClock = [] { return QTime(8, 0, 0); };
        // Everything but the first variable is fixed; it fills the payload up to `size` bytes.
        f.tab.tobmpClick();
        const qsizetype rest = platform::toGb18030(f.tab.Edit55->text()).size();
        f.global.strbl1 = QString(size - rest, QLatin1Char('x'));
        f.prompt->clear();
        f.tab.tobmpClick();
        const QByteArray payload = platform::toGb18030(f.tab.Edit55->text());
        ASSERT_EQ(payload.size(), size);
        const auto decoded = decodeFile(f.db.program.file("555.bmp"));
        if (size == 213) {
            EXPECT_EQ(decoded, payload);
            EXPECT_TRUE(f.prompt->texts().isEmpty());
        } else {
            EXPECT_NE(decoded, payload); // the empty symbol
            ASSERT_EQ(f.prompt->texts().size(), 1);
            EXPECT_TRUE(f.prompt->texts().front().contains(QStringLiteral("214 字节")));
        }
    }
}

TEST(QrImage, DateThatIsNotADateBuildsNothing) {
    EntryFixture f;
    f.fill();
    f.tab.Edit5->setText(QStringLiteral("2026/12/01"));
    EXPECT_FALSE(f.tab.tobmpClick());
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("“2026/12/01”不是有效的日期")});
    // A failed date stops before any file is written.
    EXPECT_FALSE(QFile::exists(f.db.program.file("555.bmp")));
}
