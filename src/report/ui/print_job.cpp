/*
 * Sends prepared report pages to a system printer through QPainter. printReport sizes the printer
 * from the first page with setUpPrinter, opens a painter on it, and renders every page with the
 * same millimetre offset, starting a new sheet before each page after the first. printerExists and
 * noPrinterMessage let callers check for a queue, and explain its absence, before printing.
 */
#include "report/ui/print_job.h"

#include "report/pdf_export.h"
#include "report/renderer.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <stdexcept>

namespace report {
namespace {

// The CUPS print engine takes its job options (name, value, name, value, ...) through this
// property key of Qt's CUPS support.
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Always one decimal, so 210 becomes "210.0" and 139.7 stays "139.7" in the media name.
QString mmText(double mm) {
    return QString::number(mm, 'f', 1);
}

} // namespace

void setUpPrinter(QPrinter& printer, const Page& page) {
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(
        pageSizeOf(page), page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(), QPageLayout::Millimeter));
    // Only the native engine receives the CUPS options; PDF output keeps just the page layout set
    // above.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QString media =
            QStringLiteral("Custom.%1x%2mm").arg(mmText(page.width), mmText(page.height));
        printer.printEngine()->setProperty(
            kCupsOptions,
            QStringList{QStringLiteral("media"), media, QStringLiteral("fit-to-page"),
                        QStringLiteral("false"), QStringLiteral("print-scaling"),
                        QStringLiteral("none"), QStringLiteral("scaling"), QStringLiteral("100")});
    }
}

void printReport(QPrinter& printer, const PreparedReport& report, QPointF offsetMm) {
    // With no pages the printer is neither set up nor opened, and nothing is thrown.
    if (report.pages.empty())
        return;
    // The first page's paper and orientation serve the whole job, including every later page.
    setUpPrinter(printer, report.pages.front().page);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QStringLiteral("无法打开打印机 %1，请检查打印机是否可用。")
                                     .arg(printer.printerName())
                                     .toStdString());
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        RenderOptions options;
        options.offsetMm = offsetMm;
        renderPage(painter, report.pages[i], options);
    }
    painter.end();
}

bool printerExists(const QString& name) {
    return !QPrinterInfo::printerInfo(name).isNull();
}

QString noPrinterMessage() {
    return QStringLiteral(
        "这台电脑还没有安装打印机，无法打印。\n请先添加打印机：打开系统设置中的“打印机”，"
        "点“添加打印机”并选择票据打印机（也可以在浏览器中打开 http://localhost:631 添加）；"
        "添加后再打印。\n需要先保存票据时，可以用预览窗口的“导出PDF”。");
}

} // namespace report
