#pragma once

#include "report/prepared_report.h"

#include <QImage>
#include <QPointF>

class QPainter;

// Draws prepared pages onto any paint device, millimetre-true: every length is converted with
// the device's own resolution, so a 50 mm box is 50 mm on paper, in a PDF and in an image.
namespace report {

struct RenderOptions {
    QPointF offsetMm;  // added to every object: the printer's own shift
    QImage background; // the scanned form, drawn under the page; never printed
    double backgroundDpi = 300;
};

// Draws the page with the painter's origin at the paper's top-left corner.
void renderPage(QPainter& painter, const PreparedPage& page, const RenderOptions& options = {});

// The page on white at `dpi` dots per inch.
QImage renderImage(const PreparedPage& page, int dpi, const RenderOptions& options = {});

// Draws one object with `offsetMm` added, at the painter device's resolution.
void renderObject(QPainter& painter, const ReportObject& object, const QImage& image,
                  QPointF offsetMm = {});

// The font an object's text is drawn in on a device of `dpi`, before shrinking.
QFont objectFont(const ReportObject& object);

} // namespace report
