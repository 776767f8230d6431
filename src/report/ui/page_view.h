#pragma once

#include "report/renderer.h"

#include <QWidget>

// One prepared page drawn at a zoom, millimetre-true at the screen's resolution.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void setPage(const report::PreparedPage* page, const report::RenderOptions& options);
    void setZoom(double zoom); // 1.0: true size on this screen
    double zoom() const { return zoom_; }
    // Marks an object (found text) with a coloured frame that is never printed.
    void setMarked(const QString& object);

    QSize sizeHint() const override;
    // The page's size in pixels at zoom 1.
    QSizeF pageSizeAtOne() const;

signals:
    // Ctrl + wheel: one step in or out.
    void zoomStep(int steps);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int dpi() const;

    const report::PreparedPage* page_ = nullptr;
    report::RenderOptions options_;
    double zoom_ = 1.0;
    QString marked_;
    QImage cache_;
};
