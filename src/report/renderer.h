#pragma once

#include "report/prepared_report.h"

#include <QImage>
#include <QPointF>
#include <QRect>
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

// Draws one object with `offsetMm` added, at the painter device's resolution.
void renderObject(QPainter& painter, const ReportObject& object, const QImage& image,
                  QPointF offsetMm = {});

// The font an object's text is drawn in on a device of `dpi`, before shrinking.
QFont objectFont(const ReportObject& object);

} // namespace report
