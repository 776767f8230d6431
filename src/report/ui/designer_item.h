#pragma once

#include "report/report_template.h"
#include "report/ui/designer_handles.h"

#include <QGraphicsObject>
#include <QImage>

// One template object on the designer's page. Scene units are millimetres. The item shows
// the object; the template stays the one source of truth: moves and resizes are reported
// and the window writes them into the template through its undo stack.
class DesignerItem : public QGraphicsObject {
    Q_OBJECT
public:
    DesignerItem(const report::ReportObject& object, QImage image);

    const QString& name() const { return object_.name; }
    const report::ReportObject& object() const { return object_; }
    // Shows the object as it now is (an edit or an undo changed it), where the template puts it.
    void setObject(const report::ReportObject& object, QImage image);
    // Where the item now is, as the object's box in mm (0.1 mm steps).
    QRectF box() const;
    bool snap = true; // to the 1 mm grid while dragged
    // The side of a grip in mm: the view keeps it a few pixels at every zoom.
    void setHandleSize(double mm);
    // The grip under `at` (item coordinates) of a selected item.
    Handle handleAt(QPointF at) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    // The user let go of the object after moving or resizing it; `what` names the edit.
    void edited(const QString& what);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF body() const;
    QRectF handleRect(Handle handle) const;
    double step() const { return snap ? 1.0 : 0.1; }

    report::ReportObject object_;
    QImage image_;
    QSizeF size_;
    double handleMm_ = 1.6;
    Handle resizing_ = Handle::None;
    QRectF pressBox_;       // the box when the grip was taken
    QPointF pressScenePos_; // where the grip was taken
    bool moved_ = false;
    bool placing_ = false; // the template places the item: no snapping to the grid
};
