/*
 * Shows one template object on the designer's page in millimetre scene units. It draws the object
 * with the report renderer and lets the user move or resize it. A press on a grip starts a resize
 * computed by resizedBox from the box at the press; any other left-button drag is a plain Qt move,
 * snapped in itemChange. On release, edited fires only if something changed. size_ holds the live
 * size apart from object_.box, so a drag in progress shows before the template changes, and
 * setObject brings the item back in line with the template.
 */
#include "report/ui/designer_item.h"

#include "report/renderer.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

DesignerItem::DesignerItem(const report::ReportObject& object, QImage image)
    : object_(object), image_(std::move(image)), size_(object.box.size()) {
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    // placing_ frames the setPos so that itemChange neither snaps the template's position nor
    // marks it as a user move.
    placing_ = true;
    setPos(object.box.topLeft());
    placing_ = false;
    setToolTip(object.name);
}

void DesignerItem::setObject(const report::ReportObject& object, QImage image) {
    // boundingRect depends on size_, so the scene must be told before size_ changes.
    prepareGeometryChange();
    object_ = object;
    image_ = std::move(image);
    size_ = object.box.size();
    placing_ = true;
    setPos(object.box.topLeft());
    placing_ = false;
    setToolTip(object.name);
    update();
}

// Built from pos and size_ rather than object_.box, so it reflects a drag still in progress; a
// line's size may be negative.
QRectF DesignerItem::box() const {
    return report::roundMm(QRectF(pos(), size_));
}

// The grips are part of boundingRect, so a new grip size changes the item's geometry.
void DesignerItem::setHandleSize(double mm) {
    prepareGeometryChange();
    handleMm_ = mm;
}

QRectF DesignerItem::body() const {
    return QRectF(QPointF(0, 0), size_).normalized();
}

QRectF DesignerItem::handleRect(Handle handle) const {
    const QPointF at = handlePoint(QRectF(QPointF(0, 0), size_), handle);
    return {at.x() - handleMm_ / 2, at.y() - handleMm_ / 2, handleMm_, handleMm_};
}

Handle DesignerItem::handleAt(QPointF at) const {
    if (!isSelected())
        return Handle::None;
    // Corners come first: on a small box the grips overlap.
    for (Handle h : handlesOf(object_.kind)) {
        // Each grip catches the pointer a quarter of its side beyond its drawn square.
        const double grace = handleMm_ / 4;
        if (handleRect(h).adjusted(-grace, -grace, grace, grace).contains(at))
            return h;
    }
    return Handle::None;
}

QRectF DesignerItem::boundingRect() const {
    QRectF all = body();
    for (Handle h : handlesOf(object_.kind))
        all = all.united(handleRect(h));
    // The half-mm margin covers the line shape's own margin and the outlines drawn on the edges.
    return all.adjusted(-0.5, -0.5, 0.5, 0.5);
}

QPainterPath DesignerItem::shape() const {
    // A line is caught a little either side of it; a box by its area; the grips of a
    // selected object by theirs.
    QPainterPath path;
    // A horizontal or vertical line has a body of zero width or height, so it gets a half-mm
    // margin on each side to be hit at all.
    path.addRect(object_.kind == report::ObjectKind::Line ? body().adjusted(-0.5, -0.5, 0.5, 0.5)
                                                          : body());
    if (isSelected()) {
        for (Handle h : handlesOf(object_.kind))
            path.addRect(handleRect(h));
    }
    // QPainterPath defaults to odd-even fill, where overlapping grip and body rectangles would
    // leave holes; winding fill unites them.
    path.setFillRule(Qt::WindingFill);
    return path;
}

void DesignerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // The object is drawn by the report's own renderer, at the screen's resolution.
    QPaintDevice* device = painter->device();
    // The painter is scaled down by the device's pixels per mm before the renderer draws; for
    // example, at 96 logical dpi that is about 3.78 pixels per mm.
    const double pxPerMmX = device->logicalDpiX() / 25.4;
    const double pxPerMmY = device->logicalDpiY() / 25.4;
    painter->save();
    painter->scale(1 / pxPerMmX, 1 / pxPerMmY);
    report::ReportObject at = object_;
    // The object is drawn at the item's origin with the live size_, so a resize shows while it
    // happens.
    at.box = QRectF(QPointF(0, 0), size_);
    report::renderObject(*painter, at, image_);
    painter->restore();
    if (object_.kind == report::ObjectKind::Text || object_.kind == report::ObjectKind::Picture) {
        // A pen width of 0 is cosmetic in Qt: one pixel wide at every zoom.
        QPen dotted(QColor(0, 90, 200), 0);
        dotted.setStyle(Qt::DotLine);
        painter->setPen(dotted);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(body());
    }
    if (isSelected()) {
        painter->setPen(QPen(QColor(220, 60, 0), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(body());
        painter->setBrush(Qt::white);
        for (Handle h : handlesOf(object_.kind))
            painter->drawRect(handleRect(h));
    }
}

QVariant DesignerItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Only plain moves snap here; a resize positions the item itself, and placing_ excludes
    // positions that come from the template.
    if (change == ItemPositionChange && resizing_ == Handle::None && !placing_) {
        moved_ = true;
        return snapMm(value.toPointF(), step());
    }
    return QGraphicsObject::itemChange(change, value);
}

void DesignerItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const Handle h = handleAt(event->pos());
    if (h == Handle::None)
        unsetCursor();
    else
        setCursor(cursorFor(object_.kind, h));
    QGraphicsObject::hoverMoveEvent(event);
}

void DesignerItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    moved_ = false;
    // Only the left button can take a grip; any other press goes on to the ordinary move and
    // select handling.
    resizing_ = event->button() == Qt::LeftButton ? handleAt(event->pos()) : Handle::None;
    if (resizing_ != Handle::None) {
        pressBox_ = box();
        pressScenePos_ = event->scenePos();
        event->accept();
        return;
    }
    QGraphicsObject::mousePressEvent(event);
}

void DesignerItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (resizing_ == Handle::None) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    const QRectF next =
        resizedBox(pressBox_, object_.kind, resizing_, event->scenePos() - pressScenePos_, step());
    prepareGeometryChange();
    setPos(next.topLeft());
    size_ = next.size();
    moved_ = true;
    update();
}

void DesignerItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    const bool resized = resizing_ != Handle::None;
    if (resized)
        event->accept();
    else
        QGraphicsObject::mouseReleaseEvent(event);
    // Reset before emitting; a click that neither moved nor resized the item emits nothing.
    resizing_ = Handle::None;
    if (moved_) {
        moved_ = false;
        emit edited(resized ? QStringLiteral("大小") : QStringLiteral("移动"));
    }
}
