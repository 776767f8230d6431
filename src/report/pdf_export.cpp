/*
 * Renders a PreparedReport into PDF bytes in memory, one PDF page per prepared page, each sized in
 * millimetres from its own Page and oriented by its landscape flag. writePdf hands those bytes to
 * an atomic file replacement, and documentName builds the invoice's job and file name.
 */
#include "report/pdf_export.h"

#include "platform/atomic_file.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace report {

QPageSize pageSizeOf(const Page& page) {
    // ExactMatch keeps the template's own millimetre size instead of snapping it to the nearest
    // standard paper.
    return QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

QByteArray pdfBytes(const PreparedReport& report, QPointF offsetMm) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("piaoju"));
        writer.setResolution(1200);
        QPainter painter;
        for (size_t i = 0; i < report.pages.size(); ++i) {
            const Page& page = report.pages[i].page;
            // The layout is set before begin or newPage so each page, the first included, takes
            // its own size and orientation.
            writer.setPageLayout(QPageLayout(
                pageSizeOf(page), page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                QMarginsF(), QPageLayout::Millimeter));
            // begin opens page one and each later page needs newPage; an empty report never begins
            // the painter, so the isActive check skips end.
            if (i == 0)
                painter.begin(&writer);
            else
                writer.newPage();
            RenderOptions options;
            options.offsetMm = offsetMm;
            renderPage(painter, report.pages[i], options);
        }
        if (painter.isActive())
            painter.end();
    }
    return bytes;
}

QString documentName(const QString& code, const QString& number) {
    QString name = QStringLiteral("发票");
    for (const QString& part : {code.trimmed(), number.trimmed()}) {
        if (part.isEmpty())
            continue;
        QString safe;
        for (const QChar c : part)
            safe += c.isPrint() && !QStringLiteral("/\\:*?\"<>|").contains(c) ? c : QChar('_');
        name += QLatin1Char('_') + safe;
    }
    return name;
}

void writePdf(const PreparedReport& report, const QString& path, QPointF offsetMm) {
    platform::writeFileAtomically(path, pdfBytes(report, offsetMm));
}

} // namespace report
