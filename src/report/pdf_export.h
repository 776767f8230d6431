#pragma once

#include "report/renderer.h"

#include <QPageSize>

// Writes prepared pages as a PDF, each page of the template's paper size, the fonts embedded.
namespace report {

QByteArray pdfBytes(const PreparedReport& report, QPointF offsetMm = {});
// Replaces the file at `path` atomically; throws platform::FileWriteError.
void writePdf(const PreparedReport& report, const QString& path, QPointF offsetMm = {});

// The page size the template asks of a printer or a PDF.
QPageSize pageSizeOf(const Page& page);

// The name a printed invoice goes by, as a print job and as a file: "发票_<code>_<number>",
// with any character a file name cannot hold replaced; "发票" when both are empty.
QString documentName(const QString& code, const QString& number);

} // namespace report
