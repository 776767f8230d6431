/*
 * Shows the template page in a graphics view whose scene unit is the millimetre. setZoom scales
 * the view to zoom × screen dpi / 25.4 pixels per mm. drawBackground paints the paper, scan, grid
 * and margins in scene mm, and drawForeground resets the transform to paint the rulers in widget
 * pixels. Keys, Ctrl+wheel and field drops become calls of the public std::function hooks, and a
 * hook left empty is skipped.
 */
#include "report/ui/designer_view.h"

#include "platform/ui/guard.h"
#include "report/ui/field_list.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

DesignerView::DesignerView(QWidget* parent) : QGraphicsView(parent) {
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setBackgroundBrush(QColor(150, 150, 150));
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setRenderHint(QPainter::Antialiasing);
    setAcceptDrops(true);
}

double DesignerView::handleMm() const {
    constexpr double kHandlePx = 7;
    return kHandlePx / transform().m11();
}

void DesignerView::setPaper(QSizeF mm, QMarginsF margins) {
    paper_ = mm;
    margins_ = margins;
    // The scene extends 10 mm beyond the paper on every side. A4 gives a scene rect from (-10,
    // -10) sized 230 × 317.
    setSceneRect(QRectF(QPointF(-10, -10), mm + QSizeF(20, 20)));
    viewport()->update();
}

void DesignerView::setScan(const QImage& image, double dpi, QPointF atMm) {
    scan_ = image;
    // A dpi of zero or less falls back to 300.
    scanDpi_ = dpi > 0 ? dpi : 300;
    scanAt_ = atMm;
    viewport()->update();
}

void DesignerView::setGridShown(bool shown) {
    grid_ = shown;
    viewport()->update();
}

void DesignerView::setZoom(double zoom) {
    // The zoom is clamped before it is stored, so zoom() returns the clamped value.
    zoom_ = std::clamp(zoom, 0.2, 8.0);
    const double scale = zoom_ * logicalDpiX() / 25.4;
    setTransform(QTransform::fromScale(scale, scale));
}

void DesignerView::drawBackground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawBackground(painter, rect);
    const QRectF paper(QPointF(0, 0), paper_);
    painter->fillRect(paper, Qt::white);
    if (!scan_.isNull()) {
        // The scanned form at its true size: pixels / dpi inches.
        const QSizeF mm(scan_.width() * 25.4 / scanDpi_, scan_.height() * 25.4 / scanDpi_);
        // The scan is drawn translucent so objects stay visible on it. For example, 2480 × 3508 px
        // at 300 dpi covers about 210 × 297 mm.
        painter->setOpacity(0.45);
        painter->drawImage(QRectF(scanAt_, mm), scan_);
        painter->setOpacity(1.0);
    }
    // There is no grid below zoom 0.5. The grid uses 1 mm lines from 1.5 up and 5 mm lines in
    // between. A width-0 pen is cosmetic, so it is one pixel wide at any zoom.
    if (grid_ && zoom_ >= 0.5) {
        const double step = zoom_ >= 1.5 ? 1 : 5;
        QPen pen(QColor(200, 210, 230), 0);
        painter->setPen(pen);
        const QRectF area = rect.intersected(paper);
        // Lines start at the first multiple of step inside the exposed paper. With step 5 and a
        // left edge of 12.3, the first line is at 15.
        for (double x = std::ceil(area.left() / step) * step; x <= area.right(); x += step)
            painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        for (double y = std::ceil(area.top() / step) * step; y <= area.bottom(); y += step)
            painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // Margins that are all zero draw no dashed rectangle.
    if (!margins_.isNull()) {
        QPen dashed(QColor(120, 120, 120), 0);
        dashed.setStyle(Qt::DashLine);
        painter->setPen(dashed);
        painter->drawRect(paper.marginsRemoved(margins_));
    }
    painter->setPen(QPen(Qt::black, 0));
    painter->drawRect(paper);
}

void DesignerView::drawForeground(QPainter* painter, const QRectF&) {
    // The rulers lie over the top and left edges of the visible area, in widget pixels,
    // numbered in mm from the paper's corner.
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRect area = viewport()->rect();
    painter->fillRect(QRect(0, 0, area.width(), kRuler), QColor(245, 245, 235));
    painter->fillRect(QRect(0, 0, kRuler, area.height()), QColor(245, 245, 235));
    QFont font = painter->font();
    font.setPixelSize(9);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QPointF origin = mapFromScene(QPointF(0, 0));
    const double pxPerMm = transform().m11();
    // Labels go every 10 mm when 10 mm spans at least 25 px, otherwise every 50 mm. Below 2 px/mm,
    // only every fifth mm gets a tick.
    const int label = pxPerMm * 10 >= 25 ? 10 : 50;
    for (int mm = 0; mm <= paper_.width(); ++mm) {
        const int x = qRound(origin.x() + mm * pxPerMm);
        // Ticks that would fall under the other ruler's strip or past the viewport are skipped.
        if (x < kRuler || x > area.width() || (pxPerMm < 2 && mm % 5))
            continue;
        // Ticks are 10 px long at each 10 mm, 6 px at each 5 mm and 3 px otherwise.
        const int tick = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        painter->drawLine(x, kRuler - tick, x, kRuler);
        if (mm % label == 0)
            painter->drawText(x + 2, 10, QString::number(mm));
    }
    for (int mm = 0; mm <= paper_.height(); ++mm) {
        const int y = qRound(origin.y() + mm * pxPerMm);
        if (y < kRuler || y > area.height() || (pxPerMm < 2 && mm % 5))
            continue;
        const int tick = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        painter->drawLine(kRuler - tick, y, kRuler, y);
        if (mm % label == 0)
            painter->drawText(1, y + 10, QString::number(mm));
    }
    // The corner square is painted last and covers the spot where the two rulers cross.
    painter->fillRect(QRect(0, 0, kRuler, kRuler), QColor(225, 225, 215));
    painter->drawText(QRect(0, 0, kRuler, kRuler), Qt::AlignCenter, QStringLiteral("mm"));
    painter->restore();
}

// Tab is taken here because QWidget::event would use it to move focus before keyPressEvent sees
// it. Plain Tab, and Shift+Tab (which arrives as Backtab), step the selection. Ctrl+Tab moves the
// focus, and Alt+Tab passes on untouched.
bool DesignerView::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (tab && !(mods & Qt::AltModifier)) {
            const bool forward = key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
            if (mods & Qt::ControlModifier) {
                focusNextPrevChild(forward);
            } else {
                platform::ui::guardedEvent(this, [&] {
                    if (stepSelection)
                        stepSelection(forward);
                    return true;
                });
            }
            event->accept();
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void DesignerView::keyPressEvent(QKeyEvent* event) {
    const bool handled = platform::ui::guardedEvent(this, [&] {
        // Arrow keys move by 0.1 mm, or by 1 mm with Shift. Any other key returns false and goes
        // to the base handler.
        const double step = event->modifiers() & Qt::ShiftModifier ? 1.0 : 0.1;
        QPointF by;
        switch (event->key()) {
        case Qt::Key_Left:
            by = {-step, 0};
            break;
        case Qt::Key_Right:
            by = {step, 0};
            break;
        case Qt::Key_Up:
            by = {0, -step};
            break;
        case Qt::Key_Down:
            by = {0, step};
            break;
        default:
            return false;
        }
        if (moveSelection)
            moveSelection(by);
        return true;
    });
    if (!handled)
        QGraphicsView::keyPressEvent(event);
}

void DesignerView::wheelEvent(QWheelEvent* event) {
    // Ctrl+wheel becomes one zoom step (+1 for a wheel turned away from the user, -1 otherwise)
    // and is not passed on, so it does not also scroll.
    if (event->modifiers() & Qt::ControlModifier) {
        platform::ui::guardedEvent(this, [&] {
            if (zoomStep)
                zoomStep(event->angleDelta().y() > 0 ? 1 : -1);
            return true;
        });
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

// Returns a field only when the data carries a field name, knowsField is set and knowsField
// accepts it; otherwise the result is empty.
QString DesignerView::droppableField(const QMimeData* mime) const {
    const QString field = FieldList::fieldOf(mime);
    return !field.isEmpty() && knowsField && knowsField(field) ? field : QString();
}

// The scene's own drag handling is not used: its items take no drops, the page takes fields.
void DesignerView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void DesignerView::dragMoveEvent(QDragMoveEvent* event) {
    const bool known = platform::ui::guardedEvent(
        this, [&] { return !droppableField(event->mimeData()).isEmpty(); });
    // Only copy drops are offered; a drag that allows no copy is refused.
    if (known && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DesignerView::dropEvent(QDropEvent* event) {
    // The drop is ignored first, so every path that does not place a field leaves it refused.
    event->ignore();
    platform::ui::guardedEvent(this, [&] {
        const QString field = droppableField(event->mimeData());
        if (field.isEmpty() || !(event->possibleActions() & Qt::CopyAction) || !dropField)
            return false;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The position is rounded to a widget pixel, then mapped to scene mm.
        dropField(field, mapToScene(event->position().toPoint()));
        return true;
    });
}
