#include "report/prepared_file.h"
#include "report/printer_offsets.h"
#include "report/renderer.h"
#include "report/template_limits.h"
#include "report/ui/page_view.h"
#include "report/ui/preview_window.h"
#include "report/ui/print_dialog.h"

#include "support/files.h"
#include "support/scripted_prompt.h"
#include "support/temp_program.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Pages that take a while to draw: as many long texts as a template may hold, each shrunk into
// a small box, so that drawing one takes far longer than anything the window does.
report::PreparedReport slowReport(int pages) {
    report::PreparedReport prepared;
    for (int p = 0; p < pages; ++p) {
        report::PreparedPage page;
        page.page.width = 210;
        page.page.height = 297;
        const QString text =
            QStringLiteral("第%1页 深圳市华强电子有限公司 ").arg(p + 1).repeated(70);
        for (int i = 0; i < report::kMaxObjects; ++i) {
            report::ReportObject o;
            o.name = QStringLiteral("Memo%1").arg(i);
            o.box = QRectF(5 + (i % 10) * 20, 5 + (i / 10) * 5.7, 19, 5);
            o.text = text.left(report::kMaxTextCharacters);
            o.fontSize = report::kMaxFontPoints;
            o.wordWrap = true;
            page.objects.push_back(o);
        }
        prepared.pages.push_back(std::move(page));
    }
    return prepared;
}

// Pixels with ink on them (text at 3 points is grey on a screen, not black).
int inkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 200;
    }
    return inked;
}

struct Preview {
    ScriptedPrompt::Scope prompt;
    std::unique_ptr<PreviewWindow> window;
    explicit Preview(report::PreparedReport prepared)
        : window(std::make_unique<PreviewWindow>(std::move(prepared))) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->activateWindow();
        activeWindow = QTest::qWaitForWindowActive(window.get());
    }
    bool activeWindow = false;
    PageView* view() const { return window->view(); }
    bool waitUntilDrawn() const {
        return QTest::qWaitFor([this] { return view()->isDrawn(); }, 180000);
    }
};

} // namespace

// The page is drawn away from the window: a paint while it is being drawn shows a blank page
// at once, the keys keep working, and of several zooms asked for in a row the last one is
// what ends up on the screen.
TEST(PreviewDrawing, TheWindowAnswersWhileAPageIsDrawnAndTheLastZoomWins) {
    Preview p(slowReport(2));
    ASSERT_TRUE(p.activeWindow);
    p.window->setZoom(1.0);
    p.view()->repaint();
    EXPECT_FALSE(p.view()->isDrawn());
    QTest::keyClick(p.window.get(), Qt::Key_PageDown);
    EXPECT_EQ(p.window->currentPage(), 1);
    EXPECT_FALSE(p.view()->isDrawn());
    for (const double zoom : {4.0, 2.0, 0.75})
        p.window->setZoom(zoom);
    ASSERT_TRUE(p.waitUntilDrawn());
    EXPECT_DOUBLE_EQ(p.window->zoom(), 0.75);
    EXPECT_EQ(p.view()->drawnImage().size(), p.view()->size());
    EXPECT_GT(inkedPixels(p.view()->grab().toImage()), 1000);
    // Nothing older arrives later and replaces it.
    QTest::qWait(300);
    EXPECT_TRUE(p.view()->isDrawn());
    EXPECT_EQ(p.view()->drawnImage().size(), p.view()->size());
}

// A page larger than a screen at a large zoom is drawn around the part in view, not whole: the
// picture's memory stays bounded, and scrolling brings the part that comes into view.
TEST(PreviewDrawing, ALargePageAtALargeZoomIsDrawnWhereItIsSeen) {
    report::PreparedReport prepared;
    report::PreparedPage page;
    page.page.width = report::kMaxPageMm;
    page.page.height = report::kMaxPageMm;
    for (const QPointF at : {QPointF(5, 5), QPointF(580, 585)}) {
        report::ReportObject o;
        o.name = QStringLiteral("Box%1").arg(at.x());
        o.kind = report::ObjectKind::Rectangle;
        o.box = QRectF(at, QSizeF(10, 10));
        o.lineWidth = 2;
        page.objects.push_back(o);
    }
    prepared.pages.push_back(page);
    Preview p(std::move(prepared));
    p.window->setZoom(4.0);
    ASSERT_TRUE(p.waitUntilDrawn());
    const QSize whole = p.view()->size();
    EXPECT_GT(qint64(whole.width()) * whole.height(), 4 * PageView::kWholePagePixels);
    const auto checkDrawn = [&] {
        const QRect seen = p.view()->visibleRegion().boundingRect();
        EXPECT_TRUE(p.view()->drawnArea().contains(seen));
        const QImage image = p.view()->drawnImage();
        EXPECT_LE(qint64(image.width()) * image.height(), PageView::kWholePagePixels);
        EXPECT_GT(inkedPixels(p.view()->grab(seen).toImage()), 100);
    };
    checkDrawn();
    auto* scroll = p.window->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.waitUntilDrawn());
    checkDrawn();
}

namespace {

// An invoice page of the given paper with one payer name that is far too long for its box.
report::PreparedReport invoiceWithLongPayer(double width, double height) {
    report::PreparedReport prepared;
    report::PreparedPage page;
    page.page.width = width;
    page.page.height = height;
    report::ReportObject payer;
    payer.name = QStringLiteral("Memo_fkdw");
    payer.box = QRectF(20, 20, 30, 4);
    payer.text = QStringLiteral("深圳市南山区科技园高新技术产业开发有限责任公司第一分公司");
    page.objects.push_back(payer);
    page.fields[payer.name] = QStringList{QStringLiteral("fkdw")};
    prepared.pages.push_back(page);
    return prepared;
}

int redPixels(const QImage& image) {
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    }
    return red;
}

} // namespace

// A text that would be cut is framed in red in the preview (never on paper), and printing asks
// first, naming the field as the clerk knows it; no printer installed is said, with how to add
// one, and nothing is written instead.
TEST(PreviewPrinting, CutTextsAreMarkedAndAskedAboutAndNoPrinterIsSaid) {
    TempProgram program;
    Preview p(invoiceWithLongPayer(241, 93.1));
    p.window->setFieldTitles({{QStringLiteral("fkdw"), QStringLiteral("付款方名称")}});
    ASSERT_TRUE(p.waitUntilDrawn());
    EXPECT_EQ(p.view()->cut(), QStringList{QStringLiteral("Memo_fkdw")});
    EXPECT_FALSE(p.window->cutLabel->text().isEmpty());
    EXPECT_GT(redPixels(p.view()->grab().toImage()), 50);
    EXPECT_EQ(redPixels(report::renderImage(p.window->prepared().pages[0], 96)), 0);

    p.window->installedPrinters = [] { return QStringList{QStringLiteral("票据打印机")}; };
    p.prompt->answerQuestions({false});
    p.window->printClicked();
    ASSERT_EQ(p.prompt->texts().size(), 1);
    EXPECT_TRUE(p.prompt->texts()[0].contains(QStringLiteral("付款方名称（fkdw）")))
        << p.prompt->texts()[0].toStdString();
    EXPECT_EQ(p.window->printedPages(), 0);

    p.window->installedPrinters = [] { return QStringList(); };
    p.window->printClicked();
    ASSERT_EQ(p.prompt->texts().size(), 2);
    EXPECT_TRUE(p.prompt->texts()[1].contains(QStringLiteral("还没有安装打印机")));
    EXPECT_TRUE(p.prompt->texts()[1].contains(QStringLiteral("添加打印机")));
    EXPECT_EQ(p.window->printedPages(), 0);
}

// Page setup shows the template's own paper and says where it is changed.
TEST(PreviewPrinting, PageSetupShowsTheTemplatesPaperAndWhereToChangeIt) {
    TempProgram program;
    Preview p(invoiceWithLongPayer(241, 93.1));
    EXPECT_TRUE(p.window->paperLabel->text().contains(QStringLiteral("241 × 93.1 mm")));
    p.window->pageSetupClicked();
    ASSERT_EQ(p.prompt->texts().size(), 1);
    EXPECT_TRUE(p.prompt->texts()[0].contains(QStringLiteral("241 × 93.1 mm")));
    EXPECT_TRUE(p.prompt->texts()[0].contains(QStringLiteral("打印设计")));
}

// Every control of the preview is reached by Tab and has a shortcut.
TEST(PreviewPrinting, EveryControlHasAShortcutAndTakesTheTabFocus) {
    Preview p(invoiceWithLongPayer(210, 139.7));
    for (QAction* action : p.window->findChildren<QAction*>()) {
        if (action->objectName().startsWith(QLatin1String("act"))) {
            EXPECT_FALSE(action->shortcut().isEmpty()) << action->objectName().toStdString();
            for (QObject* w : action->associatedObjects()) {
                if (auto* button = qobject_cast<QToolButton*>(w)) {
                    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus)
                        << action->objectName().toStdString();
                }
            }
        }
    }
}

// The print dialog starts on the printer the invoice was printed on last, else the system's
// default, and shows the offsets that printer gets.
TEST(PreviewPrinting, ThePrintDialogPreselectsTheRememberedPrinterAndShowsItsOffsets) {
    TempProgram program;
    const QStringList printers{QStringLiteral("A"), QStringLiteral("财务室")};
    report::setPrinterOffset(report::settingsFile(), QStringLiteral("财务室"), {1.5, -0.8});
    PrintDialog remembered(printers, QStringLiteral("财务室"), QStringLiteral("A"));
    EXPECT_EQ(remembered.printer(), QStringLiteral("财务室"));
    EXPECT_TRUE(
        remembered.offsetLabel->text().contains(QStringLiteral("向右 1.5 mm，向下 -0.8 mm")));
    PrintDialog gone(printers, QStringLiteral("已删除"), QStringLiteral("A"));
    EXPECT_EQ(gone.printer(), QStringLiteral("A"));
    EXPECT_TRUE(gone.offsetLabel->text().contains(QStringLiteral("还没有校准")));
    gone.printerBox->setCurrentText(QStringLiteral("财务室"));
    EXPECT_TRUE(gone.offsetLabel->text().contains(QStringLiteral("向右 1.5 mm")));
}

// A damaged prepared report is called what it is, with its file and the problem.
TEST(PreviewPrinting, ADamagedPreparedReportIsCalledAPreparedReport) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("发票.rmp"));
    const QByteArray cases[] = {
        "\x89PNG garbage",
        R"({"format": "piaoju-prepared", "version": 1, "pages": [{"page": {"format": "x"}}]})",
    };
    for (const QByteArray& bytes : cases) {
        writeFile(path, bytes);
        try {
            report::loadPreparedReport(path);
            ADD_FAILURE() << bytes.toStdString();
        } catch (const report::PreparedFileError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("已生成的报表 %1 无法打开：").arg(path)))
                << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("模板"))) << message.toStdString();
        }
    }
}
