#include "report/renderer.h"

#include "report/font_faces.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>

namespace report {
namespace {

constexpr double kMmPerInch = 25.4;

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

// The text as the layout takes it: a typed line break is a break of the printed line.
QString layoutText(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// The text laid out in lines as wide as the box; `fits` when every line is within the box's
// width and all of them within its height.
struct Laid {
    qreal height = 0;
    bool fits = false;
};

Laid layOut(QTextLayout& layout, const QSizeF& box, QTextOption::WrapMode wrap) {
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    Laid laid;
    bool narrow = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
        narrow = narrow && line.naturalTextWidth() <= box.width() + 1e-6;
    }
    layout.endLayout();
    laid.fits = narrow && laid.height <= box.height() + 1e-6;
    return laid;
}

// Where a text may break its lines and still count as fitting: between words and between
// Chinese characters, never inside a number; anywhere when the template asks for wrapping.
QTextOption::WrapMode fittingWrap(const ReportObject& o) {
    return o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap;
}

QFont sizedFont(const ReportObject& o, const QPaintDevice* device, double points) {
    QFont font(objectFont(o), const_cast<QPaintDevice*>(device));
    font.setPointSizeF(points);
    return font;
}

bool drawText(QPainter& painter, const ReportObject& o, const QRectF& box, double minFontSize) {
    if (o.text.isEmpty())
        return false;
    QPaintDevice* device = painter.device();
    const TextFit fit = fitText(o, box.size(), device, minFontSize);
    QTextLayout layout(layoutText(o.text), sizedFont(o, device, fit.pointSize), device);
    // A text that fits keeps the breaks it was measured with. One that does not is broken
    // between whole characters and the lines below the box are left out: nothing is printed
    // over the neighbouring fields of the form, and no character is cut in half.
    layOut(layout, box.size(),
           fit.cut ? QTextOption::WrapAtWordBoundaryOrAnywhere : fittingWrap(o));
    int shown = 0;
    qreal height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const qreal next = layout.lineAt(i).height();
        if (shown > 0 && height + next > box.height() + 1e-6)
            break;
        height += next;
        ++shown;
    }
    const qreal top = o.vAlign == VAlign::Top      ? 0
                      : o.vAlign == VAlign::Middle ? (box.height() - height) / 2
                                                   : box.height() - height;
    painter.setFont(layout.font());
    painter.setPen(Qt::black);
    qreal y = top;
    for (int i = 0; i < shown; ++i) {
        QTextLine line = layout.lineAt(i);
        const qreal room = box.width() - line.naturalTextWidth();
        const qreal x = o.hAlign == HAlign::Left ? 0 : o.hAlign == HAlign::Center ? room / 2 : room;
        line.setPosition(QPointF(x, y));
        line.draw(&painter, box.topLeft());
        y += line.height();
    }
    return fit.cut;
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

TextFit fitText(const ReportObject& o, const QSizeF& box, const QPaintDevice* device,
                double minFontSize) {
    // The largest of the sizes, each 5 % below the one before, down to the template's
    // smallest, at which the text fits its box, on one line or wrapped where the box is tall
    // enough. A text that fits as it is (the usual case) is measured once; one that does not
    // is found by halving the steps, not by trying each of them.
    const QString text = layoutText(o.text);
    auto* paintDevice = const_cast<QPaintDevice*>(device); // QTextLayout only measures on it
    const auto fits = [&](double size) {
        QTextLayout layout(text, sizedFont(o, device, size), paintDevice);
        return layOut(layout, box, fittingWrap(o)).fits;
    };
    std::vector<double> sizes{o.fontSize};
    if (o.shrinkToFit) {
        while (sizes.back() > minFontSize)
            sizes.push_back(std::max(minFontSize, sizes.back() * 0.95));
    }
    if (fits(sizes.front()))
        return {sizes.front(), false};
    size_t tooLarge = 0;             // known not to fit
    size_t small = sizes.size() - 1; // the smallest there is
    if (small == 0 || !fits(sizes[small]))
        return {sizes[small], true};
    while (small - tooLarge > 1) {
        const size_t middle = (tooLarge + small) / 2;
        (fits(sizes[middle]) ? small : tooLarge) = middle;
    }
    return {sizes[small], false};
}

QStringList cutTexts(const PreparedPage& page) {
    // Measured as on paper: at a printer's resolution, whatever the screen's.
    constexpr int kDpi = 1200;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(kDpi / 0.0254));
    device.setDotsPerMeterY(qRound(kDpi / 0.0254));
    const double pxPerMm = kDpi / kMmPerInch;
    QStringList cut;
    for (const ReportObject& o : page.objects) {
        if (o.kind != ObjectKind::Text || o.text.isEmpty())
            continue;
        const QSizeF box(o.box.width() * pxPerMm, o.box.height() * pxPerMm);
        if (fitText(o, box, &device, page.minFontSize).cut)
            cut << o.name;
    }
    return cut;
}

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
        const bool cut = renderObject(painter, o, it == page.images.end() ? QImage() : it->second,
                                      options.offsetMm, page.minFontSize);
        if (cut && options.cutTexts)
            options.cutTexts->append(o.name);
    }
    painter.restore();
}

bool renderObject(QPainter& painter, const ReportObject& o, const QImage& image, QPointF offsetMm,
                  double minFontSize) {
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
        return drawText(painter, o, box, minFontSize);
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
    return false;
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
