#include "report/ui/page_view.h"

#include "platform/ui/guard.h"

#include <QPainter>
#include <QWheelEvent>

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::setPage(const report::PreparedPage* page, const report::RenderOptions& options) {
    page_ = page;
    options_ = options;
    cache_ = QImage();
    updateGeometry();
    resize(sizeHint());
    update();
}

void PageView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    cache_ = QImage();
    resize(sizeHint());
    update();
}

void PageView::setMarked(const QString& object) {
    marked_ = object;
    update();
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
    return (page_->page.size() * (dpi() / 25.4)).toSize();
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (!page_)
        return;
    // The page is drawn as the printer would draw it, at the zoom's resolution.
    if (cache_.isNull())
        cache_ = report::renderImage(*page_, dpi(), options_);
    painter.drawImage(0, 0, cache_);
    if (!marked_.isEmpty()) {
        for (const report::ReportObject& o : page_->objects) {
            if (o.name != marked_)
                continue;
            const double scale = dpi() / 25.4;
            const QRectF box((o.box.x() + options_.offsetMm.x()) * scale,
                             (o.box.y() + options_.offsetMm.y()) * scale, o.box.width() * scale,
                             o.box.height() * scale);
            painter.setPen(QPen(QColor(230, 120, 0), 2));
            painter.drawRect(box.adjusted(-2, -2, 2, 2));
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
