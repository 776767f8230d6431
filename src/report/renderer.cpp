#include "report/renderer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextOption>

namespace report {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kSmallestPoints = 3.0;

// Millimetres to the device's pixels.
struct Scale {
    double x;
    double y;
    QPointF offset; // mm
    QPointF point(QPointF mm) const {
        return {(mm.x() + offset.x()) * x, (mm.y() + offset.y()) * y};
    }
    QRectF rect(const QRectF& mm) const {
        return {point(mm.topLeft()), QSizeF(mm.width() * x, mm.height() * y)};
    }
    double width(double mm) const { return mm * (x + y) / 2; }
};

int textFlags(const ReportObject& o) {
    int flags = 0;
    flags |= o.hAlign == HAlign::Left     ? Qt::AlignLeft
             : o.hAlign == HAlign::Center ? Qt::AlignHCenter
                                          : Qt::AlignRight;
    flags |= o.vAlign == VAlign::Top      ? Qt::AlignTop
             : o.vAlign == VAlign::Middle ? Qt::AlignVCenter
                                          : Qt::AlignBottom;
    if (o.wordWrap)
        flags |= Qt::TextWordWrap | Qt::TextWrapAnywhere;
    return flags;
}

void drawText(QPainter& painter, const ReportObject& o, const QRectF& box) {
    if (o.text.isEmpty())
        return;
    QPaintDevice* device = painter.device();
    QFont font(objectFont(o), device);
    const int flags = textFlags(o);
    if (o.shrinkToFit) {
        // A long payer name is set smaller, never cut off or spilled over its neighbours.
        double size = o.fontSize;
        for (;;) {
            const QFontMetricsF metrics(font, device);
            const QRectF needed = metrics.boundingRect(
                QRectF(0, 0, o.wordWrap ? box.width() : 1e9, 1e9),
                flags & ~Qt::AlignVertical_Mask & ~Qt::AlignHorizontal_Mask, o.text);
            if ((needed.width() <= box.width() && needed.height() <= box.height()) ||
                size <= kSmallestPoints)
                break;
            size = std::max(kSmallestPoints, size * 0.95);
            font.setPointSizeF(size);
        }
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, flags, o.text);
}

void drawFrame(QPainter& painter, const ReportObject& o, const QRectF& box) {
    if (o.frame & FrameLeft)
        painter.drawLine(box.topLeft(), box.bottomLeft());
    if (o.frame & FrameTop)
        painter.drawLine(box.topLeft(), box.topRight());
    if (o.frame & FrameRight)
        painter.drawLine(box.topRight(), box.bottomRight());
    if (o.frame & FrameBottom)
        painter.drawLine(box.bottomLeft(), box.bottomRight());
}

void drawPicture(QPainter& painter, const ReportObject& o, const QRectF& box, const QImage& image) {
    if (image.isNull() || box.isEmpty())
        return;
    QRectF target = box;
    if (o.keepAspect) {
        const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        target = QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    // Modules of a code must stay sharp: no smoothing of scaled pictures.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
}

} // namespace

QFont objectFont(const ReportObject& object) {
    QFont font(object.fontFamily);
    font.setPointSizeF(object.fontSize);
    font.setBold(object.bold);
    font.setItalic(object.italic);
    // Unhinted glyphs have the same widths on screen and on paper, so the preview shows
    // where the text really ends.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void renderPage(QPainter& painter, const PreparedPage& page, const RenderOptions& options) {
    QPaintDevice* device = painter.device();
    const Scale paper{device->logicalDpiX() / kMmPerInch, device->logicalDpiY() / kMmPerInch, {}};
    painter.save();
    if (!options.background.isNull()) {
        const double dpi = options.backgroundDpi > 0 ? options.backgroundDpi : 300;
        const QSizeF mm(options.background.width() * kMmPerInch / dpi,
                        options.background.height() * kMmPerInch / dpi);
        painter.setOpacity(0.5);
        painter.drawImage(paper.rect(QRectF(QPointF(0, 0), mm)), options.background);
        painter.setOpacity(1.0);
    }
    for (const ReportObject& o : page.objects) {
        const auto it = page.images.find(o.name);
        renderObject(painter, o, it == page.images.end() ? QImage() : it->second, options.offsetMm);
    }
    painter.restore();
}

void renderObject(QPainter& painter, const ReportObject& o, const QImage& image, QPointF offsetMm) {
    QPaintDevice* device = painter.device();
    const Scale placed{device->logicalDpiX() / kMmPerInch, device->logicalDpiY() / kMmPerInch,
                       offsetMm};
    QPen pen(Qt::black, placed.width(o.lineWidth));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF box = placed.rect(o.box);
    switch (o.kind) {
    case ObjectKind::Text:
        drawFrame(painter, o, box);
        drawText(painter, o, box);
        break;
    case ObjectKind::Picture:
        drawPicture(painter, o, box, image);
        break;
    case ObjectKind::Line:
        painter.drawLine(box.topLeft(), box.bottomRight());
        break;
    case ObjectKind::Rectangle:
        painter.drawRect(box);
        break;
    }
}

QImage renderImage(const PreparedPage& page, int dpi, const RenderOptions& options) {
    const QSizeF mm = page.page.size();
    QImage image(qRound(mm.width() * dpi / kMmPerInch), qRound(mm.height() * dpi / kMmPerInch),
                 QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page, options);
    return image;
}

} // namespace report
