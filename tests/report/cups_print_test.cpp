// A real print through CUPS: a cups-pdf queue writes the job as PDF, whose ink must sit where
// render-pdf puts it. Needs root (the cups-pdf backend runs only for root) and Debian's cups
// and printer-driver-cups-pdf; skipped otherwise. Starts the scheduler when it is not running.

#include "pdf_tools.h"

#include "invoice/entry_fixture.h"
#include "report/invoice_report.h"
#include "report/pdf_export.h"

#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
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

} // namespace

TEST(CupsPrint, InkLandsWhereRenderPdfPutsIt) {
    if (geteuid() != 0 ||
        QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")})
            .isEmpty() ||
        !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")) || !QFile::exists(kPpd) ||
        !pdftest::toolsAvailable())
        GTEST_SKIP() << "needs root, cups, printer-driver-cups-pdf and poppler-utils";
    QProcess scheduler;
    if (!schedulerRunning()) {
        scheduler.start(QStringLiteral("/usr/sbin/cupsd"), {QStringLiteral("-f")});
        for (int i = 0; i < 100 && !schedulerRunning(); ++i)
            QThread::msleep(100);
    }
    if (!schedulerRunning())
        GTEST_SKIP() << "the CUPS scheduler could not be started";
    run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), QLatin1String(kQueue), QStringLiteral("-v"),
         QStringLiteral("cups-pdf:/"), QStringLiteral("-E"), QStringLiteral("-P"), kPpd});

    EntryFixture f;
    const QString folder = f.db.program.folder();
    QDir(folder).mkpath(QStringLiteral("report"));
    QFile::copy(deliveredTemplate(), report::templatePath(folder));
    f.fill();
    f.tab.BitBtn2Click();
    qDeleteAll(f.tab.findChildren<QMainWindow*>(Qt::FindDirectChildrenOnly));

    const QDir out(QDir::home().filePath(QStringLiteral("PDF")));
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    QProcess admin;
    admin.start(QStringLiteral(PIAOJU_ADMIN),
                {QStringLiteral("print"), folder, QLatin1String(kQueue)});
    admin.waitForFinished(60000);
    EXPECT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    QString printed;
    for (int i = 0; i < 300 && printed.isEmpty(); ++i) {
        for (const QFileInfo& file : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (file.lastModified() >= start && file.size() > 0)
                printed = file.absoluteFilePath();
        }
        QThread::msleep(100);
    }
    run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QLatin1String(kQueue)});
    if (scheduler.state() != QProcess::NotRunning) {
        scheduler.terminate();
        scheduler.waitForFinished(10000);
    }
    ASSERT_FALSE(printed.isEmpty()) << "no PDF from the queue in " << out.path().toStdString();
    QThread::msleep(500); // the backend may still be closing the file
    const QImage fromQueue = pdftest::raster(readFile(printed), 300);
    QFile::remove(printed);
    const QImage rendered =
        pdftest::raster(report::pdfBytes(report::prepareInvoice(f.db.house, folder)), 300);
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
