// render-pdf, print, test-sheet: the staged invoice through the program folder's template, by
// the same code as the preview, and the printer calibration sheet.

#include "command.h"
#include "folder_database.h"

#include "data/dbhouse.h"
#include "invoice/invoice_report.h"
#include "platform/atomic_file.h"
#include "platform/global.h"
#include "platform/program_folder.h"
#include "report/pdf_export.h"
#include "report/printer_offsets.h"
#include "report/renderer.h"
#include "report/template_file.h"
#include "report/test_sheet.h"
#include "report/ui/print_job.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// render-pdf uses only `prepared`; print also needs `name` for the job.
struct Staged {
    report::PreparedReport prepared;
    QString name; // the invoice's name, as the program gives its print job
};

// The staged invoice of the program in `folder`, prepared; throws with a message for the user.
Staged stagedInvoice(const QString& folder) {
    // A relative folder is made absolute once, so the executable path, the template check and the
    // database all see the same folder.
    const QString program = QDir(folder).absolutePath();
    // Set before templatePath, openFolder and prepareInvoice run.
    platform::overrideExecutablePath(QDir(program).filePath(QStringLiteral("piaoju")));
    // Checked before the database opens, so a missing template fails without connecting.
    if (!QFileInfo(invoice::templatePath(program)).isFile())
        throw std::runtime_error("报表模板没有找到！ (" +
                                 invoice::templatePath(program).toStdString() + ")");
    Tdbhouse house;
    openFolder(house, program);
    // On a server each seat stages its invoice in a table of its own connection, which no
    // other connection sees.
    if (house.store() == sql::Store::Server)
        throw std::runtime_error(
            "数据库服务器上暂存的票据只有暂存它的收款台看得到：请在那个收款台的程序中打印。");
    // qkdstRows gives the staged rows; the first row's fpdm and fphm make the document name.
    const std::vector<report::DataRow> rows = invoice::qkdstRows(house);
    if (rows.empty())
        throw std::runtime_error(
            "没有暂存的票据：sw_djbdy 中没有记录，请先在程序中点击“打印预览”。");
    // prepareInvoice runs only after the template, store and staged-row checks have passed.
    return {invoice::prepareInvoice(house, program),
            report::documentName(rows.front().value(QStringLiteral("fpdm")),
                                 rows.front().value(QStringLiteral("fphm")))};
}

// Rejects non-numbers, NaN or infinite values, and offsets beyond kLargestOffset either way,
// leaving `out` unchanged.
bool readOffset(const QString& word, double& out) {
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > report::kLargestOffset)
        return false;
    out = value;
    return true;
}

int renderPdf(const QStringList& args, QTextStream&, QTextStream& err) {
    QStringList rest = args;
    QPointF offset;
    QStringList positional;
    // The offset flags may come before, between or after the two positional words.
    while (!rest.isEmpty()) {
        const QString word = rest.takeFirst();
        double value = 0;
        // A missing or rejected value falls to the next branch: "--offset-x abc" takes "abc" with
        // it and then returns kUsageStatus, since the word starts with "--".
        if ((word == "--offset-x" || word == "--offset-y") && !rest.isEmpty() &&
            readOffset(rest.takeFirst(), value)) {
            (word == "--offset-x" ? offset.rx() : offset.ry()) = value;
        } else if (word.startsWith("--")) {
            return kUsageStatus;
        } else {
            positional << word;
        }
    }
    // Exactly the folder and the output path; an offset not given stays 0.
    if (positional.size() != 2)
        return kUsageStatus;
    try {
        const report::PreparedReport prepared = stagedInvoice(positional[0]).prepared;
        // The inner try gives write failures a Chinese lead-in; other errors reach the outer catch
        // with their message as it is.
        try {
            report::writePdf(prepared, positional[1], offset);
        } catch (const platform::FileWriteError& e) {
            throw std::runtime_error(QStringLiteral("PDF 文件没有写成。%1")
                                         .arg(QString::fromUtf8(e.what()))
                                         .toStdString());
        }
    } catch (const std::exception& e) {
        // Every failure after parsing gives status 1, with the command named in the prefix.
        err << "piaoju-admin render-pdf: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

int printStaged(const QStringList& args, QTextStream&, QTextStream& err) {
    if (args.size() != 2)
        return kUsageStatus;
    try {
        const Staged staged = stagedInvoice(args[0]);
        // The printer is checked only after the staged invoice loads, so template or staging
        // problems are reported first.
        if (!report::printerExists(args[1]))
            throw std::runtime_error("没有名为 " + args[1].toStdString() + " 的打印机。");
        for (const report::PreparedPage& page : staged.prepared.pages) {
            // Texts that will be cut are only warned about on err; printing still goes ahead.
            for (const QString& object : report::cutTexts(page))
                err << "piaoju-admin print: 注意：" << object
                    << " 的文字太长，打印出来会被截断。\n";
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(args[1]);
        // The job carries the invoice's name from stagedInvoice.
        printer.setDocName(staged.name);
        // The offset is looked up in the settings file by the printer's name given on the command
        // line.
        report::printReport(printer, staged.prepared,
                            report::printerOffset(report::settingsFile(), args[1]));
    } catch (const std::exception& e) {
        err << "piaoju-admin print: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

int testSheet(const QStringList& args, QTextStream&, QTextStream& err) {
    if (args.isEmpty() || args.size() > 2)
        return kUsageStatus;
    try {
        // The sheet goes on the paper the invoices are printed on: the template's.
        report::Page paper;
        // Without a folder the default-constructed Page is used; with one, the page comes from
        // that folder's template.
        if (args.size() == 2)
            paper = report::loadTemplate(invoice::templatePath(QDir(args[1]).absolutePath())).page;
        try {
            // The calibration sheet is written without an offset.
            report::writePdf(report::testSheet(paper), args[0]);
        } catch (const platform::FileWriteError& e) {
            throw std::runtime_error(QStringLiteral("PDF 文件没有写成。%1")
                                         .arg(QString::fromUtf8(e.what()))
                                         .toStdString());
        }
    } catch (const std::exception& e) {
        err << "piaoju-admin test-sheet: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

extern const AdminCommand kRenderPdfCommand{
    "render-pdf", "PROGRAM_FOLDER OUT.pdf [--offset-x MM --offset-y MM]", renderPdf};
extern const AdminCommand kPrintCommand{"print", "PROGRAM_FOLDER PRINTER", printStaged};
extern const AdminCommand kTestSheetCommand{"test-sheet", "OUT.pdf [PROGRAM_FOLDER]", testSheet};

// These commands draw text and talk to printers: they need a GUI application.
bool adminCommandDraws(const char* name) {
    // Must name the same commands as kRenderPdfCommand, kPrintCommand and kTestSheetCommand: main
    // checks argv[1] here before choosing the application, so a command left out would run under a
    // QCoreApplication.
    return std::strcmp(name, "render-pdf") == 0 || std::strcmp(name, "print") == 0 ||
           std::strcmp(name, "test-sheet") == 0;
}
