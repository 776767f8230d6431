#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// PDF pages read back with poppler's tools, for tests: words with their boxes, and rasters.
namespace pdftest {

struct Word {
    QString text;
    QRectF mm; // from the page's top-left corner
};

// True when pdftotext and pdftoppm are on the PATH.
bool toolsAvailable();
// The words of the first page (pdftotext -bbox).
std::vector<Word> words(const QByteArray& pdf);
// The first page rasterised in grey at `dpi` (pdftoppm).
QImage raster(const QByteArray& pdf, int dpi);

} // namespace pdftest

// The delivered template in the source tree.
QString deliveredTemplate();
