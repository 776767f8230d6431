#pragma once

#include "report/report_template.h"

#include <QGraphicsView>
#include <functional>

// The designer's page: white paper of the template's size in a scene measured in mm, the
// scanned form under it, a 1 mm grid and mm rulers along the top and left edges.
class DesignerView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignerView(QWidget* parent = nullptr);

    void setPaper(QSizeF mm);
    void setScan(const QImage& image, double dpi);
    void setGridShown(bool shown);
    void setZoom(double zoom); // 1.0: true size on this screen
    double zoom() const { return zoom_; }

    // Arrow keys: the selection moves by (dx, dy) mm.
    std::function<void(QPointF)> moveSelection;
    // Ctrl + wheel: one zoom step in or out.
    std::function<void(int)> zoomStep;

    static constexpr int kRuler = 20; // px

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QSizeF paper_{210, 297};
    QImage scan_;
    double scanDpi_ = 300;
    bool grid_ = true;
    double zoom_ = 1.0;
};
