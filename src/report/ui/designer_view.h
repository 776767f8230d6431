#pragma once

#include "report/report_template.h"

#include <QGraphicsView>
#include <QMarginsF>
#include <functional>

class QMimeData;

// The designer's page: white paper of the template's size in a scene measured in mm, the
// scanned form under it, a 1 mm grid and mm rulers along the top and left edges.
class DesignerView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignerView(QWidget* parent = nullptr);

    // The paper's size and its margins (drawn dashed; objects may still lie in them).
    void setPaper(QSizeF mm, QMarginsF margins = {});
    // The scanned form, `dpi` pixels to the inch, its top-left corner at `atMm` on the page.
    void setScan(const QImage& image, double dpi, QPointF atMm = {});
    void setGridShown(bool shown);
    void setZoom(double zoom); // 1.0: true size on this screen
    double zoom() const { return zoom_; }

    // Arrow keys: the selection moves by (dx, dy) mm.
    std::function<void(QPointF)> moveSelection;
    // Tab and Shift+Tab: the next or the previous object is selected (Ctrl+Tab and
    // Ctrl+Shift+Tab leave the page).
    std::function<void(bool forward)> stepSelection;
    // Ctrl + wheel: one zoom step in or out.
    std::function<void(int)> zoomStep;
    // A column of the data set dropped on the page: whether it is one, and placing it at a
    // point in mm.
    std::function<bool(const QString&)> knowsField;
    std::function<void(const QString&, QPointF)> dropField;
    // The side of an object's grip in mm: a few pixels at the current zoom.
    double handleMm() const;

    static constexpr int kRuler = 20; // px

protected:
    bool event(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString droppableField(const QMimeData* mime) const;

    QSizeF paper_{210, 297};
    QMarginsF margins_;
    QImage scan_;
    double scanDpi_ = 300;
    QPointF scanAt_;
    bool grid_ = true;
    double zoom_ = 1.0;
};
