#include "report/ui/designer_item.h"

#include "report/renderer.h"

#include <QGraphicsSceneMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace {

constexpr double kHandle = 1.6; // mm

double snapped(double mm, double step) {
    return report::roundMm(std::round(mm / step) * step);
}

} // namespace

DesignerItem::DesignerItem(const report::ReportObject& object, QImage image)
    : object_(object), image_(std::move(image)), size_(object.box.size()) {
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setPos(object.box.topLeft());
    setToolTip(object.name);
}

QRectF DesignerItem::box() const {
    return report::roundMm(QRectF(pos(), size_));
}

QRectF DesignerItem::handle() const {
    return {size_.width() - kHandle / 2, size_.height() - kHandle / 2, kHandle, kHandle};
}

QRectF DesignerItem::boundingRect() const {
    const QRectF body = QRectF(QPointF(0, 0), size_).normalized();
    return body.united(handle()).adjusted(-0.5, -0.5, 0.5, 0.5);
}

void DesignerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // The object is drawn by the report's own renderer, at the screen's resolution.
    QPaintDevice* device = painter->device();
    const double pxPerMmX = device->logicalDpiX() / 25.4;
    const double pxPerMmY = device->logicalDpiY() / 25.4;
    painter->save();
    painter->scale(1 / pxPerMmX, 1 / pxPerMmY);
    report::ReportObject at = object_;
    at.box = QRectF(QPointF(0, 0), size_);
    report::renderObject(*painter, at, image_);
    painter->restore();
    const QRectF body = QRectF(QPointF(0, 0), size_).normalized();
    if (object_.kind == report::ObjectKind::Text || object_.kind == report::ObjectKind::Picture) {
        QPen dotted(QColor(0, 90, 200), 0);
        dotted.setStyle(Qt::DotLine);
        painter->setPen(dotted);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(body);
    }
    if (isSelected()) {
        painter->setPen(QPen(QColor(220, 60, 0), 0));
        painter->drawRect(body);
        painter->setBrush(QColor(220, 60, 0));
        painter->drawRect(handle());
    }
}

QVariant DesignerItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionChange && !resizing_) {
        const QPointF p = value.toPointF();
        moved_ = true;
        return QPointF(snapped(p.x(), step()), snapped(p.y(), step()));
    }
    return QGraphicsObject::itemChange(change, value);
}

void DesignerItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    moved_ = false;
    resizing_ = isSelected() && event->button() == Qt::LeftButton &&
                handle().adjusted(-0.5, -0.5, 0.5, 0.5).contains(event->pos());
    if (resizing_) {
        event->accept();
        return;
    }
    QGraphicsObject::mousePressEvent(event);
}

void DesignerItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (resizing_) {
        prepareGeometryChange();
        const bool line = object_.kind == report::ObjectKind::Line;
        const double w = snapped(event->pos().x(), step());
        const double h = snapped(event->pos().y(), step());
        size_ = QSizeF(line ? w : std::max(1.0, w), line ? h : std::max(1.0, h));
        moved_ = true;
        update();
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void DesignerItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsObject::mouseReleaseEvent(event);
    resizing_ = false;
    if (moved_) {
        moved_ = false;
        emit edited();
    }
}
