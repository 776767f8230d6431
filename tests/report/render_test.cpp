/*
 * Tests the report renderer against the delivered template and small hand-built pages. PDFs from
 * pdfBytes are read back with pdftest's words and raster to check where text lands in millimetres,
 * what is printed, the QR payload, printer offsets and page size. renderImage is checked on its
 * pixels directly. Tests that need poppler skip when its tools are missing.
 */
#include "pdf_tools.h"

#include "invoice/entry_fixture.h"
#include "platform/encoding.h"
#include "qrcode/decoder.h"
#include "invoice/invoice_report.h"
#include "report/pdf_export.h"
#include "report/renderer.h"
#include "report/template_file.h"
#include "report/test_sheet.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// The delivered template over a staged sample invoice, prepared as the preview gets it.
struct StagedInvoice : EntryFixture {
    report::PreparedReport prepared;
    // Stages the sample through the tab's print button with a fixed clock and closes the preview
    // window that click opens. It then prepares the invoice again from the staged row.
    StagedInvoice() {
        QDir(db.program.folder()).mkpath(QStringLiteral("report"));
        QFile::copy(deliveredTemplate(), invoice::templatePath(db.program.folder()));
        fill();
        tab.Edit9->setText(QStringLiteral("1234-5678-9012"));
        tab.ComboBox22->setEditText(QStringLiteral("餐饮服务"));
        tab.lines[0].qty->setText(QStringLiteral("2"));
        tab.lines[0].price->setText(QStringLiteral("60.25"));
        tab.printClock = [] { return QTime(14, 7, 9); };
        tab.BitBtn2Click();
        qDeleteAll(tab.findChildren<QMainWindow*>(Qt::FindDirectChildrenOnly));
        prepared = invoice::prepareInvoice(db.house, db.program.folder());
    }
};

// A 100 × 60 mm page holding one horizontal line, 0.5 wide, from (10, 20) to (60, 20) mm.
report::PreparedPage lineAndBox() {
    report::PreparedPage page;
    page.page.width = 100;
    page.page.height = 60;
    report::ReportObject line;
    line.name = QStringLiteral("Line1");
    line.kind = report::ObjectKind::Line;
    line.box = QRectF(10, 20, 50, 0);
    line.lineWidth = 0.5;
    page.objects.push_back(line);
    return page;
}

} // namespace

TEST(Render, EveryFieldOfTheDeliveredTemplateSitsInsideItsBoxInThePdf) {
    if (!pdftest::toolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    StagedInvoice s;
    ASSERT_EQ(s.prepared.pages.size(), 1u);
    const auto words = pdftest::words(report::pdfBytes(s.prepared));
    ASSERT_FALSE(words.empty());
    const report::PreparedPage& page = s.prepared.pages[0];
    int checked = 0;
    // Words are given to a text object by their centre. A word that spills a little out of its box
    // is still counted, and is then held to the 0.3 mm margin.
    for (const report::ReportObject& o : page.objects) {
        if (o.kind != report::ObjectKind::Text)
            continue;
        QString inside;
        for (const pdftest::Word& w : words) {
            if (!o.box.contains(w.mm.center()))
                continue;
            inside += w.text;
            // Glyph boxes may reach the font's ascent; 0.3 mm is allowed around the box.
            EXPECT_TRUE(o.box.adjusted(-0.3, -0.3, 0.3, 0.3).contains(w.mm))
                << o.name.toStdString() << ' ' << w.text.toStdString();
        }
        // pdftotext splits words at spaces and drops them, so the expected text is compared
        // without spaces. An empty object must collect no words.
        EXPECT_EQ(inside, QString(o.text).remove(QLatin1Char(' '))) << o.name.toStdString();
        checked += !o.text.isEmpty();
    }
    // At least 20 non-empty fields must have been checked, so a page that printed almost nothing
    // cannot pass.
    EXPECT_GE(checked, 20);
}

// The delivered form prints what the entry tab shows: an item line's name and amount. The
// quantity and the price are not on the tab (a lookup may still fill them behind the scenes),
// so no "0", "0.00" or hidden figure appears on paper.
TEST(Render, TheDeliveredTemplatePrintsOnlyWhatTheEntryTabShows) {
    if (!pdftest::toolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    StagedInvoice s;
    QStringList printed;
    for (const pdftest::Word& w : pdftest::words(report::pdfBytes(s.prepared)))
        printed << w.text;
    for (const char* shown : {"餐费", "120.50", "酒水", "36.00", "深圳市华强电子有限公司"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(shown))) << shown;
    // 2 and 60.25 are the quantity and price that StagedInvoice typed into the first line.
    for (const char* hidden : {"0", "0.00", "2", "60.25"})
        EXPECT_FALSE(printed.contains(QString::fromUtf8(hidden))) << hidden;
}

TEST(Render, TheQrOnThePdfPageDecodesToThePayload) {
    if (!pdftest::toolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    StagedInvoice s;
    const QImage page = pdftest::raster(report::pdfBytes(s.prepared), 300);
    ASSERT_FALSE(page.isNull());
    // The raw Grayscale8 bytes are passed with their stride, and the decoded bytes must equal
    // Edit55's text encoded as GB18030.
    const auto decoded = qrtest::decodeImage(page.constBits(), page.width(), page.height(),
                                             int(page.bytesPerLine()), false);
    ASSERT_TRUE(decoded.has_value());
    const QByteArray expected = platform::toGb18030(s.tab.Edit55->text());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(decoded->bytes.data()),
                         qsizetype(decoded->bytes.size())),
              expected);
    // 140709 comes from the stubbed clock's 14:07:09.
    EXPECT_TRUE(s.tab.Edit55->text().contains(QStringLiteral("140709")));
}

TEST(Render, AnOffsetMovesEveryWordByExactlyThatMuch) {
    if (!pdftest::toolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    StagedInvoice s;
    const auto plain = pdftest::words(report::pdfBytes(s.prepared));
    const auto moved = pdftest::words(report::pdfBytes(s.prepared, QPointF(2.0, -1.5)));
    // Word counts and order match between the two runs, so words pair by index. A (2.0, -1.5)
    // offset moves each word right by 2 mm and up by 1.5 mm, within 0.02 mm.
    ASSERT_EQ(plain.size(), moved.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].text, moved[i].text);
        EXPECT_NEAR(moved[i].mm.left() - plain[i].mm.left(), 2.0, 0.02);
        EXPECT_NEAR(moved[i].mm.top() - plain[i].mm.top(), -1.5, 0.02);
    }
}

TEST(Render, MillimetresAreTrueOnAnImageAndOnAPdfPage) {
    const QImage image = report::renderImage(lineAndBox(), 300);
    // 100 mm and 60 mm at 300 dpi are 1181.1 and 708.7 pixels, rounded to 1181 × 709.
    EXPECT_EQ(image.size(), QSize(1181, 709));
    // The line's row: 20 mm is 236.2 pixels, so the row is 236.
    const int row = qRound(20 * 300 / 25.4);
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        dark += qGray(image.pixel(x, row)) < 128;
    // The 50 mm line spans 590.6 pixels, so 590 or 591 of them are dark.
    EXPECT_GE(dark, 590);
    EXPECT_LE(dark, 591);
    // Returns instead of skipping, so the image checks above still count without poppler.
    if (!pdftest::toolsAvailable())
        return;
    report::PreparedReport one;
    one.pages.push_back(lineAndBox());
    const QImage fromPdf = pdftest::raster(report::pdfBytes(one), 300);
    // The page is the template's paper (the rasteriser rounds 1181.1 pixels down).
    EXPECT_NEAR(fromPdf.width(), 1181, 1);
    EXPECT_NEAR(fromPdf.height(), 709, 1);
}

// The part of a page drawn on its own (what a window shows of a large page) is exactly that
// part of the whole page.
TEST(Render, APartOfThePageIsThatPartOfTheWholePage) {
    StagedInvoice s;
    const report::PreparedPage& page = s.prepared.pages.at(0);
    const QImage whole = report::renderImage(page, 150);
    // Checks a top-left area, an inner area at odd pixel positions, and one that overhangs the
    // bottom-right corner. The overhang is clipped, so each part must equal the whole image's copy
    // of area & whole.rect().
    for (const QRect area : {QRect(0, 0, 200, 100), QRect(301, 203, 411, 257),
                             QRect(whole.width() - 50, whole.height() - 40, 500, 500)}) {
        const QImage part = report::renderImage(page, 150, {}, area);
        const QRect inside = area & whole.rect();
        ASSERT_EQ(part.size(), inside.size());
        EXPECT_EQ(part, whole.copy(inside)) << area.x() << ',' << area.y();
    }
}

// A long text is wrapped where its box is tall enough and set smaller, never below the
// template's smallest size; a figure is never broken; what still does not fit is named before
// printing and printed in whole characters inside its box, never over its neighbours.
TEST(Render, LongTextsWrapShrinkToTheSmallestSizeAndAreCutInWholeCharacters) {
    if (!pdftest::toolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString name = QStringLiteral("深圳市南山区科技园高新技术产业开发有限责任公司第一分公司");
    // Wrapped's 7 mm tall box takes two lines and OneLine's 3 mm box one. Figure must stay whole
    // in a 14 mm width, and only Cut, 30 × 3 mm, overflows.
    const struct {
        const char* object;
        QRectF box;
        QString text;
        int lines; // as printed
        bool cut;
    } cases[] = {
        {"Wrapped", QRectF(10, 10, 60, 7), name, 2, false},
        {"OneLine", QRectF(10, 20, 60, 3), name, 1, false},
        {"Figure", QRectF(10, 30, 14, 9), QStringLiteral("1234567.89"), 1, false},
        {"Cut", QRectF(10, 45, 30, 3), name, 1, true},
    };
    // The template's smallest font size, turned from points into millimetres; each printed word
    // must be at least that tall, less 0.05 mm.
    const double smallestMm = report::kDefaultMinFontSize * 25.4 / 72;
    for (const auto& c : cases) {
        report::PreparedReport r;
        report::PreparedPage page;
        page.page.width = 120;
        page.page.height = 60;
        report::ReportObject text;
        text.name = QLatin1String(c.object);
        text.box = c.box;
        text.text = c.text;
        page.objects.push_back(text);
        // cutTexts names only the object that will overflow, before anything is printed.
        EXPECT_EQ(report::cutTexts(page), c.cut ? QStringList{text.name} : QStringList())
            << c.object;
        r.pages.push_back(page);
        const auto words = pdftest::words(report::pdfBytes(r));
        EXPECT_EQ(int(words.size()), c.lines) << c.object;
        QString printed;
        for (const pdftest::Word& w : words) {
            printed += w.text;
            EXPECT_TRUE(c.box.adjusted(-0.3, -0.3, 0.3, 0.3).contains(w.mm)) << c.object;
            EXPECT_GE(w.mm.height(), smallestMm - 0.05) << c.object;
        }
        // A cut text prints a leading run of whole characters: a prefix of the text that is longer
        // than 5 characters and shorter than the whole text.
        if (c.cut) {
            EXPECT_TRUE(c.text.startsWith(printed)) << printed.toStdString();
            EXPECT_GT(printed.size(), 5) << printed.toStdString();
            EXPECT_LT(printed.size(), c.text.size());
        } else {
            EXPECT_EQ(printed, c.text) << c.object;
        }
    }
}

TEST(Render, TheTestSheetPutsItsCrosshairLabelsWhereTheySay) {
    if (!pdftest::toolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    const auto words = pdftest::words(report::pdfBytes(report::testSheet(report::Page{})));
    int found = 0;
    // Each crosshair is matched to the first word reading "(x," with its x. That word's left edge
    // must sit 1.5 mm to the right of the crosshair, within 0.5 mm, and all 5 must be found.
    for (const QPointF c : report::testSheetCrosshairs(report::Page{}.size())) {
        for (const pdftest::Word& w : words) {
            if (w.text == QStringLiteral("(%1,").arg(c.x())) {
                EXPECT_NEAR(w.mm.left(), c.x() + 1.5, 0.5);
                ++found;
                break;
            }
        }
    }
    EXPECT_EQ(found, 5);
}

// The name an invoice's print job and PDF file go by: its code and number, safe as a file name.
TEST(Render, AnInvoiceIsNamedByItsCodeAndNumber) {
    const struct {
        const char* code;
        const char* number;
        const char* name;
    } cases[] = {
        {"144031900111", "00012345", "发票_144031900111_00012345"},
        {" 1440/3190 ", "12:34", "发票_1440_3190_12_34"},
        {"", "00012345", "发票_00012345"},
        {"", "", "发票"},
    };
    // Spaces are trimmed, and '/' and ':' become '_'. An empty code is left out with its
    // underscore, and when both are empty only the bare prefix remains.
    for (const auto& c : cases)
        EXPECT_EQ(report::documentName(QString::fromUtf8(c.code), QString::fromUtf8(c.number)),
                  QString::fromUtf8(c.name));
}
