// Printing an invoice: from the click on "打印预览" to a preview ready to show (staging, QR
// image, template load, page preparation, the window built), its parts, and one page written
// as PDF. The peer writes the same fields as PDF through Qt's own rich-text document.

#include "data/dbhouse.h"
#include "data/schema.h"
#include "invoice/print_staging.h"
#include "invoice/ui/entry_tab.h"
#include "platform/global.h"
#include "platform/program_folder.h"
#include "invoice/invoice_report.h"
#include "report/pdf_export.h"
#include "report/renderer.h"
#include "report/ui/preview_window.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#ifndef PIAOJU_SOURCE_DIR
#error "PIAOJU_SOURCE_DIR names the source tree"
#endif

namespace {

constexpr auto kKey = "q7w2e9r4t6y8";

// A program folder with a delivered database and template, and an entry tab holding an invoice.
struct Program {
    QTemporaryDir dir;
    Tdbhouse house;
    TGlobal global{dir.filePath(QStringLiteral("piaoju"))};
    std::unique_ptr<EntryTab> tab;

    Program() {
        platform::overrideExecutablePath(dir.filePath(QStringLiteral("piaoju")));
        data::createDeliveredDatabase(dir.filePath(QStringLiteral("kbwDemo.mdb")),
                                      QString::fromLatin1(kKey));
        house.openConnection(dir.filePath(QStringLiteral("kbwDemo.mdb")),
                             QString::fromLatin1(kKey));
        QDir(dir.path()).mkpath(QStringLiteral("report"));
        QFile::copy(QStringLiteral(PIAOJU_SOURCE_DIR "/resources/report/st.rmf"),
                    invoice::templatePath(dir.path()));
        tab = std::make_unique<EntryTab>(global, house);
        tab->BitBtn1Click();
        tab->Edit1->setText(QStringLiteral("144031900111"));
        tab->Edit48->setText(QStringLiteral("00012345"));
        tab->Edit6->setText(QStringLiteral("深圳市华强电子有限公司"));
        tab->Edit3->setText(QStringLiteral("平安餐饮店"));
        tab->Edit50->setText(QStringLiteral("92440300L123"));
        tab->Edit4->setText(QStringLiteral("福田区税务局"));
        tab->Edit5->setText(QStringLiteral("2026-12-01"));
        tab->ComboBox11->setEditText(QStringLiteral("系统管理员"));
        tab->lines[0].name->setText(QStringLiteral("餐费"));
        tab->lines[0].amount->setText(QStringLiteral("120.5"));
        tab->lines[1].name->setText(QStringLiteral("酒水"));
        tab->lines[1].amount->setText(QStringLiteral("36"));
    }
    void closePreviews() {
        for (PreviewWindow* w : tab->findChildren<PreviewWindow*>())
            delete w;
    }
};

Program& program() {
    static Program p;
    return p;
}

void BM_ClickToPreviewReady(benchmark::State& state) {
    Program& p = program();
    for (auto _ : state) {
        p.tab->BitBtn2Click();
        benchmark::DoNotOptimize(p.tab->findChild<PreviewWindow*>());
        state.PauseTiming();
        p.closePreviews();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClickToPreviewReady)->Unit(benchmark::kMillisecond);

void BM_Part_Staging(benchmark::State& state) {
    Program& p = program();
    const auto texts = p.tab->invoiceTexts();
    for (auto _ : state)
        invoice::stagePrint(p.house, texts);
}
BENCHMARK(BM_Part_Staging)->Unit(benchmark::kMillisecond);

void BM_Part_QrImage(benchmark::State& state) {
    Program& p = program();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.tab->tobmpClick());
}
BENCHMARK(BM_Part_QrImage)->Unit(benchmark::kMillisecond);

void BM_Part_TemplateAndPages(benchmark::State& state) {
    Program& p = program();
    p.tab->BitBtn2Click();
    p.closePreviews();
    for (auto _ : state)
        benchmark::DoNotOptimize(invoice::prepareInvoice(p.house, p.dir.path()));
}
BENCHMARK(BM_Part_TemplateAndPages)->Unit(benchmark::kMillisecond);

void BM_PageToPdf(benchmark::State& state) {
    Program& p = program();
    p.tab->BitBtn2Click();
    p.closePreviews();
    const report::PreparedReport prepared = invoice::prepareInvoice(p.house, p.dir.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(report::pdfBytes(prepared));
}
BENCHMARK(BM_PageToPdf)->Unit(benchmark::kMillisecond);

// The peer: the same staged texts laid out as an HTML table and written by QTextDocument.
void BM_Peer_TextDocumentToPdf(benchmark::State& state) {
    Program& p = program();
    p.tab->BitBtn2Click();
    p.closePreviews();
    const auto rows = invoice::qkdstRows(p.house);
    QString html = QStringLiteral("<table>");
    for (auto it = rows.at(0).begin(); it != rows.at(0).end(); ++it)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(it.key(), it.value());
    html += QStringLiteral("</table>");
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(210, 139.7), QPageSize::Millimeter));
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("AR PL UMing CN"), 10));
        document.setHtml(html);
        document.print(&writer);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Peer_TextDocumentToPdf)->Unit(benchmark::kMillisecond);

// A page of `objects` text boxes, each `chars` characters at `points` points, shrunk into a
// 20 × 8 mm box: the costliest kind of text object.
report::PreparedPage busyPage(int objects, int chars, double points) {
    report::PreparedPage page;
    page.page.width = 210;
    page.page.height = 297;
    const QString text =
        QString(QStringLiteral("深圳市华强电子有限公司 ")).repeated(chars / 12 + 1).left(chars);
    for (int i = 0; i < objects; ++i) {
        report::ReportObject o;
        o.name = QStringLiteral("Memo%1").arg(i);
        o.box = QRectF(5 + (i % 9) * 22, 5 + (i / 9 % 35) * 8, 20, 8);
        o.text = text;
        o.fontSize = points;
        o.wordWrap = true;
        page.objects.push_back(o);
    }
    return page;
}

// The page as the preview draws it at a zoom (dpi 96: 100 % on a 96 dpi screen); with a fifth
// argument, only a window-sized part of it (1,000 × 700 pixels), as the preview draws a page
// too large to hold whole.
void BM_BusyPageImage(benchmark::State& state) {
    const report::PreparedPage page =
        busyPage(int(state.range(0)), int(state.range(1)), double(state.range(2)));
    const int dpi = int(state.range(3));
    const QRect area = state.range(4) ? QRect(0, 0, 1000, 700)
                                      : QRect(QPoint(0, 0), report::pagePixels(page.page, dpi));
    for (auto _ : state)
        benchmark::DoNotOptimize(report::renderImage(page, dpi, {}, area));
}
BENCHMARK(BM_BusyPageImage)
    ->Args({41, 20, 12, 96, 0})     // the delivered form's size
    ->Args({500, 1000, 72, 96, 0})  // the most a template may hold
    ->Args({500, 1000, 72, 384, 0}) // the same at 400 %
    ->Args({500, 1000, 72, 384, 1}) // a window's part of it at 400 %
    ->Unit(benchmark::kMillisecond);

// The most a template may hold, printed to PDF.
void BM_BusyPagePdf(benchmark::State& state) {
    report::PreparedReport prepared;
    prepared.pages.push_back(busyPage(500, 1000, 72));
    for (auto _ : state)
        benchmark::DoNotOptimize(report::pdfBytes(prepared));
}
BENCHMARK(BM_BusyPagePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    program().tab.reset();
    return 0;
}
