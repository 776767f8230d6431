#include "report/ui/page_view.h"

#include "platform/ui/guard.h"
#include "report/ui/page_renderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// Drawn around the part in view of a large page, so that a little scrolling needs no new picture.
constexpr int kMarginPixels = 256;

} // namespace

PageView::PageView(QWidget* parent) : QWidget(parent), renderer_(std::make_unique<PageRenderer>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    platform::ui::connectGuarded(
        renderer_.get(), &PageRenderer::rendered, this,
        [this](quint64 id, const QImage& image, const QRect& area, int dpi,
               const QStringList& cut) { pictureReady(id, image, area, dpi, cut); });
}

PageView::~PageView() {
    renderer_.reset(); // waits for the drawing thread; nothing more is reported
}

void PageView::setPage(const report::PreparedPage* page, const report::RenderOptions& options) {
    // The drawing thread gets a copy of its own: the window may replace its pages meanwhile.
    page_ = page ? std::make_shared<const report::PreparedPage>(*page) : nullptr;
    shownPage_ = page;
    options_ = options;
    options_.cancel = nullptr;
    options_.cutTexts = nullptr;
    ++generation_;
    if (!cut_.isEmpty())
        setCut({});
    requestedDpi_ = 0;
    updateGeometry();
    resize(sizeHint());
    requestPicture();
    update();
}

void PageView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    resize(sizeHint());
    requestPicture();
    update();
}

void PageView::setMarked(const QString& object) {
    marked_ = object;
    update();
}

void PageView::setCut(const QStringList& objects) {
    cut_ = objects;
    update();
    emit cutChanged(cut_);
}

int PageView::dpi() const {
    return std::max(8, qRound(logicalDpiX() * zoom_));
}

QSizeF PageView::pageSizeAtOne() const {
    if (!page_)
        return {};
    return page_->page.size() * (logicalDpiX() / 25.4);
}

QSize PageView::sizeHint() const {
    if (!page_)
        return {200, 200};
    return report::pagePixels(page_->page, dpi());
}

QRect PageView::wantedArea() const {
    const QSize whole = report::pagePixels(page_->page, dpi());
    const QRect page(QPoint(0, 0), whole);
    if (qint64(whole.width()) * whole.height() <= kWholePagePixels)
        return page;
    // Too large to hold whole: the part in view and a margin around it.
    QRect seen = visibleRegion().boundingRect();
    if (seen.isEmpty())
        seen = QRect(0, 0, 1600, 1200);
    return seen.adjusted(-kMarginPixels, -kMarginPixels, kMarginPixels, kMarginPixels) & page;
}

bool PageView::isDrawn() const {
    if (!page_)
        return true;
    const QRect wanted = wantedArea();
    return !image_.isNull() && imageGeneration_ == generation_ && imageDpi_ == dpi() &&
           (wanted.isEmpty() || imageArea_.contains(wanted));
}

void PageView::requestPicture() {
    if (!page_)
        return;
    const QRect wanted = wantedArea();
    if (wanted.isEmpty() || isDrawn())
        return;
    // Already asked for (or for more than this) at this zoom: nothing new to ask.
    if (requestedDpi_ == dpi() && requestedArea_.contains(wanted))
        return;
    requestedDpi_ = dpi();
    requestedArea_ = wanted;
    renderer_->request(
        {page_, options_, requestedDpi_, wanted, (generation_ << 20) + ++requested_});
}

void PageView::pictureReady(quint64 id, const QImage& image, const QRect& area, int dpi,
                            const QStringList& cut) {
    if ((id >> 20) != generation_)
        return; // a picture of a page no longer shown
    // Drawing the page finds the texts that do not fit: marked as they are found, part by part
    // for a large page.
    QStringList known = cut_;
    for (const QString& name : cut) {
        if (!known.contains(name))
            known << name;
    }
    if (known != cut_)
        setCut(known);
    image_ = image;
    imageArea_ = area;
    imageDpi_ = dpi;
    imageGeneration_ = generation_;
    update();
    if (isDrawn())
        emit drawn();
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!page_)
        return;
    requestPicture();
    painter.fillRect(rect(), Qt::white);
    const bool current = !image_.isNull() && imageGeneration_ == generation_;
    if (current && imageDpi_ == dpi()) {
        painter.drawImage(imageArea_.topLeft(), image_);
    } else if (current) {
        // The last picture, stretched to the new zoom, until the sharp one arrives.
        const double scale = double(dpi()) / imageDpi_;
        const QRectF target(QPointF(imageArea_.topLeft()) * scale,
                            QSizeF(imageArea_.size()) * scale);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, image_);
    }
    if (!isDrawn()) {
        const QRect seen = visibleRegion().boundingRect();
        painter.setPen(QColor(100, 100, 100));
        painter.drawText(seen.isEmpty() ? rect() : seen, Qt::AlignCenter,
                         QStringLiteral("正在绘制页面…"));
    }
    for (const report::ReportObject& o : page_->objects) {
        const bool found = o.name == marked_;
        const bool cut = cut_.contains(o.name);
        if (!found && !cut)
            continue;
        const double scale = dpi() / 25.4;
        const QRectF box((o.box.x() + options_.offsetMm.x()) * scale,
                         (o.box.y() + options_.offsetMm.y()) * scale, o.box.width() * scale,
                         o.box.height() * scale);
        if (cut) {
            painter.setPen(QPen(QColor(220, 0, 0), 2, Qt::DashLine));
            painter.drawRect(box.adjusted(-1, -1, 1, 1));
        }
        if (found) {
            painter.setPen(QPen(QColor(230, 120, 0), 2));
            painter.drawRect(box.adjusted(-3, -3, 3, 3));
        }
    }
}

void PageView::wheelEvent(QWheelEvent* event) {
    platform::ui::guardedEvent(this, [&] {
        if (!(event->modifiers() & Qt::ControlModifier)) {
            event->ignore();
            return false;
        }
        emit zoomStep(event->angleDelta().y() > 0 ? 1 : -1);
        event->accept();
        return true;
    });
}
