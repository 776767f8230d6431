/*
 * Reads the first page of PDF bytes back through poppler's command-line tools, for tests. The
 * words and raster functions follow the same steps: they write the bytes to page.pdf in a
 * temporary folder, run a tool on that file through run, and parse what the tool leaves.
 * pdftotext's bbox HTML becomes words with boxes in millimetres, and pdftoppm's PGM file becomes a
 * Grayscale8 image. Callers check toolsAvailable first, because a missing tool shows only as empty
 * output.
 */
#include "pdf_tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

namespace pdftest {
namespace {

// Millimetres per point: 25.4 mm per inch over 72 points per inch, about 0.3528, so a coordinate
// of 72 points becomes 25.4 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// Waits at most 60 s and returns only standard output. The exit code and standard error are not
// read, so a tool that fails gives empty or partial output.
QByteArray run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

} // namespace

bool toolsAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

std::vector<Word> words(const QByteArray& pdf) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    const QString html = QString::fromUtf8(
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), file.fileName(), QStringLiteral("-")}));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Word> found;
    for (const QRegularExpressionMatch& m : word.globalMatch(html)) {
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        found.push_back({QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText(),
                         QRectF(topLeft * kMmPerPoint, bottomRight * kMmPerPoint)});
    }
    return found;
}

QImage raster(const QByteArray& pdf, int dpi) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    // With -singlefile no page number is added to the root name, and -gray writes PGM, so the
    // picture lands in page.pgm. If that file was not written, the returned image is null.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
         QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), file.fileName(),
         dir.filePath(QStringLiteral("page"))});
    return QImage(dir.filePath(QStringLiteral("page.pgm")))
        .convertToFormat(QImage::Format_Grayscale8);
}

} // namespace pdftest

QString deliveredTemplate() {
    return QStringLiteral(PIAOJU_SOURCE_DIR "/resources/report/st.rmf");
}
