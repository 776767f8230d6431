/*
 * Runs the admin command-line tool as a child process and checks its exit status and standard
 * error. The render-pdf test builds up the tool's preconditions one by one, so each run's failure
 * has a single cause: first no template, then a template but no staged row, then a staged row. Its
 * output is then compared word by word with the in-process PDF for the same offsets. The other
 * test covers test-sheet with and without a program folder, and the exit statuses of print.
 */
#include "pdf_tools.h"

#include "invoice/entry_fixture.h"
#include "invoice/invoice_report.h"
#include "report/pdf_export.h"
#include "report/template_file.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct AdminRun {
    int status;
    QString err;
};

// Waits up to two minutes, then reads the exit code and the standard error decoded as UTF-8.
AdminRun admin(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(PIAOJU_ADMIN), args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(AdminReport, RenderPdfNeedsATemplateAndAStagedRowThenDrawsAsThePreview) {
    EntryFixture f;
    const QString folder = f.db.program.folder();
    const QString out = f.db.program.file(QStringLiteral("out.pdf"));
    AdminRun run = admin({QStringLiteral("render-pdf"), folder, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("报表模板没有找到！"))) << run.err.toStdString();

    QDir(folder).mkpath(QStringLiteral("report"));
    // The report folder is made first because copying does not create the target's folder.
    QFile::copy(deliveredTemplate(), invoice::templatePath(folder));
    run = admin({QStringLiteral("render-pdf"), folder, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("没有暂存的票据"))) << run.err.toStdString();
    // A failed render leaves no output file behind.
    EXPECT_FALSE(QFile::exists(out));

    f.fill();
    f.tab.BitBtn2Click();
    // Deletes the windows the click left as direct children of the tab, so none stays open while
    // the tool runs.
    qDeleteAll(f.tab.findChildren<QMainWindow*>(Qt::FindDirectChildrenOnly));
    // The offsets 2 and -1.5 are the same ones given to pdfBytes below, so both PDFs should place
    // every word alike.
    run = admin({QStringLiteral("render-pdf"), folder, out, QStringLiteral("--offset-x"),
                 QStringLiteral("2"), QStringLiteral("--offset-y"), QStringLiteral("-1.5")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // A file that cannot be written is said in Chinese, naming it.
    const QString nowhere = f.db.program.file(QStringLiteral("no-such-folder/out.pdf"));
    run = admin({QStringLiteral("render-pdf"), folder, nowhere});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("PDF 文件没有写成。无法写入文件 ") + nowhere))
        << run.err.toStdString();
    // Without the PDF tools, the word-by-word comparison is skipped.
    if (!pdftest::toolsAvailable())
        return;
    const auto written = pdftest::words(readFile(out));
    const auto preview =
        pdftest::words(report::pdfBytes(invoice::prepareInvoice(f.db.house, folder), {2, -1.5}));
    ASSERT_EQ(written.size(), preview.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].text, preview[i].text);
        // Positions are in millimetres and must agree to a hundredth.
        EXPECT_NEAR(written[i].mm.left(), preview[i].mm.left(), 0.01);
        EXPECT_NEAR(written[i].mm.top(), preview[i].mm.top(), 0.01);
    }
}

TEST(AdminReport, TestSheetAndPrintArguments) {
    TempProgram program;
    const QString out = program.file(QStringLiteral("sheet.pdf"));
    // With only an output path, the tool still writes a PDF.
    EXPECT_EQ(admin({QStringLiteral("test-sheet"), out}).status, 0);
    EXPECT_TRUE(readFile(out).startsWith("%PDF"));
    // With a program folder, the sheet takes its template's paper.
    QDir(program.folder()).mkpath(QStringLiteral("report"));
    report::ReportTemplate form = report::loadTemplate(deliveredTemplate());
    form.page.width = 241;
    form.page.height = 93.1;
    report::saveTemplate(form, invoice::templatePath(program.folder()));
    EXPECT_EQ(admin({QStringLiteral("test-sheet"), out, program.folder()}).status, 0);
    if (pdftest::toolsAvailable()) {
        const QImage sheet = pdftest::raster(readFile(out), 100);
        // At 100 dpi, 241 mm is about 948.8 px and 93.1 mm about 366.5 px, each within 1.5 px.
        EXPECT_NEAR(sheet.width(), 241 / 25.4 * 100, 1.5);
        EXPECT_NEAR(sheet.height(), 93.1 / 25.4 * 100, 1.5);
    }
    // With a folder but no queue name, print exits with status 2.
    EXPECT_EQ(admin({QStringLiteral("print"), program.folder()}).status, 2);
    const AdminRun run =
        admin({QStringLiteral("print"), program.folder(), QStringLiteral("nosuch")});
    // An unknown queue name gives status 1.
    EXPECT_EQ(run.status, 1);
}
