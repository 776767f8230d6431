#include "report/renderer.h"

#include "report/font_faces.h"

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
        // A long payer name is set smaller, never cut off or spilled over its neighbours: the
        // largest of the sizes, each 5 % below the one before, down to the smallest, at which
        // the text fits its box. A text that fits as it is (the usual case) is measured once;
        // one that does not is found by halving the steps, not by trying each of them.
        const auto fits = [&](double size) {
            font.setPointSizeF(size);
            const QRectF needed =
                QFontMetricsF(font, device)
                    .boundingRect(QRectF(0, 0, o.wordWrap ? box.width() : 1e9, 1e9),
                                  flags & ~Qt::AlignVertical_Mask & ~Qt::AlignHorizontal_Mask,
                                  o.text);
            return needed.width() <= box.width() && needed.height() <= box.height();
        };
        std::vector<double> sizes{o.fontSize};
        while (sizes.back() > kSmallestPoints)
            sizes.push_back(std::max(kSmallestPoints, sizes.back() * 0.95));
        size_t chosen = sizes.size() - 1;
        if (fits(sizes.front())) {
            chosen = 0;
        } else {
            size_t tooLarge = 0;             // known not to fit
            size_t small = sizes.size() - 1; // fits, or the smallest there is
            while (small - tooLarge > 1) {
                const size_t middle = (tooLarge + small) / 2;
                (fits(sizes[middle]) ? small : tooLarge) = middle;
            }
            chosen = small;
        }
        font.setPointSizeF(sizes[chosen]);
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
    QFont font = reportFont(object.fontFamily);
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
        painter.drawImage(paper.rect(QRectF(options.backgroundAtMm, mm)), options.background);
        painter.setOpacity(1.0);
    }
    const bool clipped = painter.hasClipping();
    const QRectF clip = clipped ? painter.clipBoundingRect() : QRectF();
    const Scale placed{paper.x, paper.y, options.offsetMm};
    for (const ReportObject& o : page.objects) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed))
            break;
        // Lines and frames reach half their width beyond the box; a millimetre more is ample.
        const double reach = o.lineWidth + 1;
        if (clipped && !placed.rect(o.box.normalized().adjusted(-reach, -reach, reach, reach))
                            .intersects(clip))
            continue;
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

QSize pagePixels(const Page& page, int dpi) {
    const QSizeF mm = page.size();
    return {qRound(mm.width() * dpi / kMmPerInch), qRound(mm.height() * dpi / kMmPerInch)};
}

QImage renderImage(const PreparedPage& page, int dpi, const RenderOptions& options) {
    return renderImage(page, dpi, options, QRect(QPoint(0, 0), pagePixels(page.page, dpi)));
}

QImage renderImage(const PreparedPage& page, int dpi, const RenderOptions& options, QRect area) {
    area &= QRect(QPoint(0, 0), pagePixels(page.page, dpi));
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    painter.setClipRect(area);
    renderPage(painter, page, options);
    return image;
}

} // namespace report
