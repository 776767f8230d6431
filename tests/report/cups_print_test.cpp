// A real print through CUPS: a cups-pdf queue writes the job as PDF, whose ink must sit where
// render-pdf puts it. Needs root (the cups-pdf backend runs only for root) and Debian's cups
// and printer-driver-cups-pdf; skipped otherwise. Starts the scheduler when it is not running.

#include "pdf_tools.h"

#include "forms/forms.h"
#include "invoice/entry_fixture.h"
#include "invoice/invoice_report.h"
#include "report/cups_jobs.h"
#include "report/pdf_export.h"
#include "report/printer_offsets.h"
#include "report/test_sheet.h"
#include "report/ui/calibration_dialog.h"
#include "report/ui/preview_window.h"
#include "report/ui/print_dialog.h"

#include "support/files.h"
#include "support/scripted_prompt.h"
#include "support/temp_program.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

constexpr auto kQueue = "piaoju-test-pdf";
const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

bool schedulerRunning() {
    return run(QStringLiteral("lpstat"), {QStringLiteral("-r")})
        .contains(QStringLiteral("is running"));
}

// The ink's bounding box of a page raster, in pixels.
QRect ink(const QImage& page) {
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            if (row[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A cups-pdf queue on a scheduler of its own when none runs; skipped without root, cups,
// cups-pdf and poppler. Removed, and the scheduler stopped, at the end.
struct CupsQueue {
    QProcess scheduler;
    bool ready = false;
    QString skipped;

    CupsQueue() {
        if (geteuid() != 0 ||
            QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")})
                .isEmpty() ||
            !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")) ||
            !QFile::exists(kPpd) || !pdftest::toolsAvailable()) {
            skipped = QStringLiteral("needs root, cups, printer-driver-cups-pdf and poppler-utils");
            return;
        }
        if (!schedulerRunning()) {
            scheduler.start(QStringLiteral("/usr/sbin/cupsd"), {QStringLiteral("-f")});
            for (int i = 0; i < 100 && !schedulerRunning(); ++i)
                QThread::msleep(100);
        }
        if (!schedulerRunning()) {
            skipped = QStringLiteral("the CUPS scheduler could not be started");
            return;
        }
        run(QStringLiteral("lpadmin"),
            {QStringLiteral("-p"), QLatin1String(kQueue), QStringLiteral("-v"),
             QStringLiteral("cups-pdf:/"), QStringLiteral("-E"), QStringLiteral("-P"), kPpd});
        ready = true;
    }
    ~CupsQueue() {
        if (ready)
            run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QLatin1String(kQueue)});
        if (scheduler.state() != QProcess::NotRunning) {
            scheduler.terminate();
            scheduler.waitForFinished(10000);
        }
    }

    // The PDF the queue writes for the job `print` sends, read and removed; empty when none came.
    QByteArray printed(const std::function<void()>& print, QString* fileName = nullptr) {
        const QDir out(QDir::home().filePath(QStringLiteral("PDF")));
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        QSet<QString> before;
        for (const QFileInfo& file : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            before.insert(file.absoluteFilePath());
        print();
        QString path;
        for (int i = 0; i < 300 && path.isEmpty(); ++i) {
            for (const QFileInfo& file :
                 out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
                if (file.lastModified() >= start && file.size() > 0 &&
                    !before.contains(file.absoluteFilePath()))
                    path = file.absoluteFilePath();
            }
            QThread::msleep(100);
        }
        if (path.isEmpty())
            return {};
        QThread::msleep(500); // the backend may still be closing the file
        if (fileName)
            *fileName = QFileInfo(path).fileName();
        const QByteArray bytes = readFile(path);
        QFile::remove(path);
        return bytes;
    }
};

} // namespace

TEST(CupsPrint, InkLandsWhereRenderPdfPutsIt) {
    CupsQueue queue;
    if (!queue.ready)
        GTEST_SKIP() << queue.skipped.toStdString();
    EntryFixture f;
    const QString folder = f.db.program.folder();
    QDir(folder).mkpath(QStringLiteral("report"));
    QFile::copy(deliveredTemplate(), invoice::templatePath(folder));
    f.fill();
    f.tab.BitBtn2Click();
    qDeleteAll(f.tab.findChildren<QMainWindow*>(Qt::FindDirectChildrenOnly));

    QString fileName;
    const QByteArray pdf = queue.printed(
        [&] {
            QProcess admin;
            admin.start(QStringLiteral(PIAOJU_ADMIN),
                        {QStringLiteral("print"), folder, QLatin1String(kQueue)});
            admin.waitForFinished(60000);
            EXPECT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
        },
        &fileName);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the queue";
    // The job is named after the invoice (cups-pdf names its file after the job).
    EXPECT_TRUE(fileName.contains(QStringLiteral("144031900111_00012345")))
        << fileName.toStdString();
    const QImage fromQueue = pdftest::raster(pdf, 300);
    const QImage rendered =
        pdftest::raster(report::pdfBytes(invoice::prepareInvoice(f.db.house, folder)), 300);
    ASSERT_FALSE(fromQueue.isNull());
    EXPECT_NEAR(fromQueue.width(), rendered.width(), 1); // the template's paper, not scaled
    EXPECT_NEAR(fromQueue.height(), rendered.height(), 1);
    const QRect a = ink(fromQueue);
    const QRect b = ink(rendered);
    const double pxPerMm = 300 / 25.4;
    EXPECT_LE(std::abs(a.left() - b.left()) / pxPerMm, 0.3);
    EXPECT_LE(std::abs(a.top() - b.top()) / pxPerMm, 0.3);
    EXPECT_LE(std::abs(a.right() - b.right()) / pxPerMm, 0.3);
    EXPECT_LE(std::abs(a.bottom() - b.bottom()) / pxPerMm, 0.3);
}

namespace {

constexpr int kSheetDpi = 600;

// The crosshairs' centres on a sheet rasterised at kSheetDpi, mm from the paper's corner: near
// each mark, the rows and the columns that hold a whole arm's length of ink (no label does).
std::vector<QPointF> crosshairs(const QImage& sheet, QSizeF paper) {
    const double pxPerMm = kSheetDpi / 25.4;
    std::vector<QPointF> found;
    for (const QPointF mark : report::testSheetCrosshairs(paper)) {
        const QRect near(QPoint(int((mark.x() - 9) * pxPerMm), int((mark.y() - 9) * pxPerMm)),
                         QPoint(int((mark.x() + 9) * pxPerMm), int((mark.y() + 9) * pxPerMm)));
        const int arm = int(9 * pxPerMm); // of the 12 mm
        double rows = 0, rowWeight = 0, columns = 0, columnWeight = 0;
        for (int y = near.top(); y <= near.bottom(); ++y) {
            int inked = 0;
            for (int x = near.left(); x <= near.right(); ++x)
                inked += qGray(sheet.pixel(x, y)) < 128;
            if (inked > arm) {
                rows += y * double(inked);
                rowWeight += inked;
            }
        }
        for (int x = near.left(); x <= near.right(); ++x) {
            int inked = 0;
            for (int y = near.top(); y <= near.bottom(); ++y)
                inked += qGray(sheet.pixel(x, y)) < 128;
            if (inked > arm) {
                columns += x * double(inked);
                columnWeight += inked;
            }
        }
        if (rowWeight == 0 || columnWeight == 0)
            return {};
        found.emplace_back((columns / columnWeight + 0.5) / pxPerMm,
                           (rows / rowWeight + 0.5) / pxPerMm);
    }
    return found;
}

// How far the crosshairs of `printed` sit from those of `ideal` (right and down positive), on
// average; nullopt when a crosshair is not found.
std::optional<QPointF> measuredDifference(const QByteArray& printed, const QByteArray& ideal,
                                          QSizeF paper) {
    const auto got = crosshairs(pdftest::raster(printed, kSheetDpi), paper);
    const auto want = crosshairs(pdftest::raster(ideal, kSheetDpi), paper);
    if (got.size() != 5 || want.size() != 5)
        return std::nullopt;
    QPointF sum;
    for (size_t i = 0; i < got.size(); ++i)
        sum += got[i] - want[i];
    return sum / double(got.size());
}

} // namespace

// Calibration by its written rule through a real queue: the sheet, printed on the template's
// paper with a known offset, is measured; the measured difference is entered as it is; the
// next sheet's crosshairs land on their marks.
TEST(CupsPrint, FollowingTheCalibrationRuleBringsTheCrosshairsOntoTheirMarks) {
    CupsQueue queue;
    if (!queue.ready)
        GTEST_SKIP() << queue.skipped.toStdString();
    TempProgram program;
    ScriptedPrompt::Scope prompt;
    report::Page paper;
    paper.width = 241;
    paper.height = 93.1;
    report::setPrinterOffset(report::settingsFile(), QLatin1String(kQueue), {1.5, -0.8});
    CalibrationDialog dialog(QLatin1String(kQueue), paper);
    ASSERT_EQ(dialog.printerBox->currentText(), QLatin1String(kQueue));
    const QByteArray ideal = report::pdfBytes(report::testSheet(paper));

    const QByteArray first = queue.printed([&] { dialog.printTestSheet(); });
    ASSERT_FALSE(first.isEmpty()) << "no PDF from the queue";
    const QImage sheet = pdftest::raster(first, 100);
    EXPECT_NEAR(sheet.width(), 241 * 100 / 25.4, 2); // the template's paper, not A4
    EXPECT_NEAR(sheet.height(), 93.1 * 100 / 25.4, 2);
    const auto measured = measuredDifference(first, ideal, paper.size());
    ASSERT_TRUE(measured.has_value());
    // The sheet carries the stored offset, and whatever shift the queue adds of its own (a
    // little under two tenths of a millimetre here): what calibration is for.
    EXPECT_NEAR(measured->x(), 1.5, 0.3);
    EXPECT_NEAR(measured->y(), -0.8, 0.3);

    dialog.measuredX->setValue(std::round(measured->x() * 10) / 10);
    dialog.measuredY->setValue(std::round(measured->y() * 10) / 10);
    dialog.saveOffsets();
    const QByteArray second = queue.printed([&] { dialog.printTestSheet(); });
    ASSERT_FALSE(second.isEmpty()) << "no PDF from the queue";
    const auto after = measuredDifference(second, ideal, paper.size());
    ASSERT_TRUE(after.has_value());
    EXPECT_LE(std::abs(after->x()), 0.1);
    EXPECT_LE(std::abs(after->y()), 0.1);
}

// "打印" from the preview: the print dialog, answered with the queue, prints the invoice under
// its code and number and remembers the queue in the settings file, so that the next preview
// starts on it.
TEST(CupsPrint, ThePrinterChosenForAnInvoiceIsRememberedForTheNext) {
    CupsQueue queue;
    if (!queue.ready)
        GTEST_SKIP() << queue.skipped.toStdString();
    EntryFixture f;
    const QString folder = f.db.program.folder();
    QDir(folder).mkpath(QStringLiteral("report"));
    QFile::copy(deliveredTemplate(), invoice::templatePath(folder));
    f.fill();
    f.tab.BitBtn2Click();
    auto* preview = f.tab.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(f.prompt->texts().isEmpty());
    f.prompt->answerQuestions({true}); // the form came out right
    QString fileName;
    const QByteArray pdf = queue.printed(
        [&] {
            QTimer::singleShot(0, [] {
                auto* dialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                dialog->printerBox->setCurrentText(QLatin1String(kQueue));
                dialog->btnPrint->click();
            });
            preview->printClicked();
        },
        &fileName);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the queue";
    EXPECT_TRUE(fileName.contains(QStringLiteral("144031900111_00012345")))
        << fileName.toStdString();
    EXPECT_EQ(preview->printedPages(), 1);
    EXPECT_EQ(report::invoicePrinter(report::settingsFile()), QLatin1String(kQueue));
    qDeleteAll(f.tab.findChildren<QMainWindow*>(Qt::FindDirectChildrenOnly));
    f.tab.BitBtn2Click();
    preview = f.tab.findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->printerName(), QLatin1String(kQueue));
    qDeleteAll(f.tab.findChildren<QMainWindow*>(Qt::FindDirectChildrenOnly));
}

namespace {

// "打印" in the preview, the print dialog answered with the queue.
void printOnQueue(PreviewWindow* preview) {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->printerBox->setCurrentText(QLatin1String(kQueue));
        dialog->btnPrint->click();
    });
    preview->printClicked();
}

// A saved invoice on a seat's roll, opened in the preview; the queue's state restored at the end.
struct PrintedInvoice {
    EntryFixture f;
    qint64 iid = 0;
    PreviewWindow* preview = nullptr;
    QStringList undo;

    PrintedInvoice() {
        const QString folder = f.db.program.folder();
        QDir(folder).mkpath(QStringLiteral("report"));
        QFile::copy(deliveredTemplate(), invoice::templatePath(folder));
        f.fill();
        f.tab.BitBtn4Click();
        iid = forms::numberHolder(f.db.house, QStringLiteral("144031900111"),
                                  QStringLiteral("00012345"))
                  ->invoiceIid;
        f.fill();
        f.tab.editiid->setText(QString::number(iid));
        f.tab.BitBtn2Click();
        preview = f.tab.findChild<PreviewWindow*>();
        f.prompt->clear();
    }
    ~PrintedInvoice() {
        for (const QString& command : undo)
            run(command, {QLatin1String(kQueue)});
        run(QStringLiteral("cancel"), {QStringLiteral("-a"), QLatin1String(kQueue)});
    }
    forms::PrintLogEntry lastLog() { return forms::printLog(f.db.house, iid).back(); }
    // Reads the job's state until it is no longer pending (a minute at most).
    void waitForOutcome() {
        for (int i = 0; i < 600 && lastLog().outcome == forms::JobOutcome::Pending; ++i) {
            QThread::msleep(100);
            preview->pollJob();
        }
    }
};

} // namespace

// A print is logged with the job CUPS gave it, and the job's outcome is read back: completed
// on a queue that prints; the clerk was asked whether the form came out right.
TEST(CupsPrint, TheJobsOutcomeIsReadBackAndLogged) {
    CupsQueue queue;
    if (!queue.ready)
        GTEST_SKIP() << queue.skipped.toStdString();
    PrintedInvoice p;
    ASSERT_NE(p.preview, nullptr);
    p.f.prompt->answerQuestions({true});
    const QByteArray pdf = queue.printed([&] { printOnQueue(p.preview); });
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the queue";
    EXPECT_EQ(p.f.prompt->texts(), QStringList{QStringLiteral("发票打印是否正确？")});
    ASSERT_GT(p.preview->lastJobId(), 0);
    EXPECT_EQ(p.lastLog().cupsJobId, p.preview->lastJobId());
    EXPECT_EQ(p.lastLog().printer, QLatin1String(kQueue));
    p.waitForOutcome();
    EXPECT_EQ(p.lastLog().outcome, forms::JobOutcome::Completed);
    EXPECT_TRUE(p.preview->jobLabel->text().contains(QStringLiteral("已完成")))
        << p.preview->jobLabel->text().toStdString();
}

// A queue that rejects jobs: the clerk is told nothing was printed, is not asked whether the
// form came out right, and the log says the print failed.
TEST(CupsPrint, AQueueThatRejectsTheJobIsSaidAndLoggedAsFailed) {
    CupsQueue queue;
    if (!queue.ready)
        GTEST_SKIP() << queue.skipped.toStdString();
    PrintedInvoice p;
    ASSERT_NE(p.preview, nullptr);
    run(QStringLiteral("/usr/sbin/cupsreject"), {QLatin1String(kQueue)});
    p.undo << QStringLiteral("/usr/sbin/cupsaccept");
    printOnQueue(p.preview);
    EXPECT_EQ(p.preview->lastJobId(), 0);
    ASSERT_EQ(p.f.prompt->texts().size(), 1) << p.f.prompt->texts().join('|').toStdString();
    EXPECT_TRUE(p.f.prompt->texts().first().contains(QStringLiteral("拒绝接收")));
    EXPECT_EQ(p.lastLog().outcome, forms::JobOutcome::Aborted);
    EXPECT_EQ(p.lastLog().cupsJobId, 0);
}

// A job that waits on a stopped queue is pending; cancelled there, it is read back as
// cancelled and the clerk is told the form may not have been printed.
TEST(CupsPrint, AJobCancelledOnTheQueueIsSaidToTheClerk) {
    CupsQueue queue;
    if (!queue.ready)
        GTEST_SKIP() << queue.skipped.toStdString();
    PrintedInvoice p;
    ASSERT_NE(p.preview, nullptr);
    run(QStringLiteral("/usr/sbin/cupsdisable"), {QLatin1String(kQueue)});
    p.undo << QStringLiteral("/usr/sbin/cupsenable");
    p.f.prompt->answerQuestions({true});
    printOnQueue(p.preview);
    const int job = p.preview->lastJobId();
    ASSERT_GT(job, 0);
    EXPECT_EQ(report::jobState(QLatin1String(kQueue), job), report::JobState::Pending);
    EXPECT_EQ(p.lastLog().outcome, forms::JobOutcome::Pending);
    run(QStringLiteral("cancel"), {QString::number(job)});
    p.waitForOutcome();
    EXPECT_EQ(p.lastLog().outcome, forms::JobOutcome::Cancelled);
    EXPECT_TRUE(p.f.prompt->texts().last().contains(QStringLiteral("已取消")))
        << p.f.prompt->texts().join('|').toStdString();
}
