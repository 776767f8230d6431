#pragma once

#include "report/prepared_report.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <atomic>

class QPainter;

// Draws prepared pages onto any paint device, millimetre-true: every length is converted with
// the device's own resolution, so a 50 mm box is 50 mm on paper, in a PDF and in an image.
namespace report {

struct RenderOptions {
    QPointF offsetMm;  // added to every object: the printer's own shift
    QImage background; // the scanned form, drawn under the page; never printed
    double backgroundDpi = 300;
    QPointF backgroundAtMm; // where the scan's top-left corner lies on the page
    // Checked between objects: once set, drawing stops (a newer picture of the page is wanted).
    const std::atomic<bool>* cancel = nullptr;
    // When set, the names of the texts drawn cut (too long for their boxes) are added to it.
    QStringList* cutTexts = nullptr;
};

// Draws the page with the painter's origin at the paper's top-left corner. When the painter
// clips, objects wholly outside the clip are not drawn at all.
void renderPage(QPainter& painter, const PreparedPage& page, const RenderOptions& options = {});

// The page on white at `dpi` dots per inch.
QImage renderImage(const PreparedPage& page, int dpi, const RenderOptions& options = {});

// The part `area` (in pixels of the whole page at `dpi`) of the page on white: what a window
// shows of a large page, without the memory of all of it.
QImage renderImage(const PreparedPage& page, int dpi, const RenderOptions& options, QRect area);

// The size in pixels of the whole page at `dpi`.
QSize pagePixels(const Page& page, int dpi);

// Draws one object with `offsetMm` added, at the painter device's resolution. A text that does
// not fit its box is set smaller, down to `minFontSize`, and wrapped where the box has room.
// Returns whether a text was cut.
bool renderObject(QPainter& painter, const ReportObject& object, const QImage& image,
                  QPointF offsetMm = {}, double minFontSize = kDefaultMinFontSize);

// The size a text object is set at in a box of `box` device pixels, and whether even that
// leaves part of it out (the lines below the box are not printed).
struct TextFit {
    double pointSize = 0;
    bool cut = false;
};
TextFit fitText(const ReportObject& object, const QSizeF& box, const QPaintDevice* device,
                double minFontSize);

// The text objects of the page whose text does not fit their boxes even at the template's
// smallest size: printed, they would be cut.
QStringList cutTexts(const PreparedPage& page);

// The font an object's text is drawn in on a device of `dpi`, before shrinking.
QFont objectFont(const ReportObject& object);

} // namespace report
