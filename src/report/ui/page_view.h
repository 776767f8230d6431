#pragma once

#include "report/renderer.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class PageRenderer;

// One prepared page drawn at a zoom, millimetre-true at the screen's resolution. The picture of
// the page is drawn on a thread of its own (PageRenderer) while the window stays responsive:
// until it is ready the view shows the last picture it had, stretched to the new zoom, or a
// blank page saying that it is being drawn. A large page is drawn only around the part in view.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    void setPage(const report::PreparedPage* page, const report::RenderOptions& options);
    void setZoom(double zoom); // 1.0: true size on this screen
    double zoom() const { return zoom_; }
    // Marks an object (found text) with a coloured frame that is never printed.
    void setMarked(const QString& object);
    // Marks the objects whose text would be printed cut with a red frame, never printed.
    void setCut(const QStringList& objects);
    const QStringList& cut() const { return cut_; }

    QSize sizeHint() const override;
    // The page's size in pixels at zoom 1.
    QSizeF pageSizeAtOne() const;

    // Whether what is shown is the finished picture of the page at the zoom shown.
    bool isDrawn() const;
    // The picture drawn last and where it sits on the page (pixels at the zoom it was drawn).
    const QImage& drawnImage() const { return image_; }
    QRect drawnArea() const { return imageArea_; }

    // Pages up to this many pixels (an invoice form up to 300 %) are drawn whole, so that
    // scrolling needs no new picture; larger ones only around the part in view, which also
    // spares drawing the objects out of sight.
    static constexpr qint64 kWholePagePixels = 4'000'000;

signals:
    // Ctrl + wheel: one step in or out.
    void zoomStep(int steps);
    // The picture for the page and zoom shown has arrived.
    void drawn();
    // The texts marked as cut have changed.
    void cutChanged(const QStringList& objects);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int dpi() const;
    // The part of the page the next picture should hold, at the current zoom.
    QRect wantedArea() const;
    void requestPicture();
    void pictureReady(quint64 id, const QImage& image, const QRect& area, int dpi,
                      const QStringList& cut);

    std::shared_ptr<const report::PreparedPage> page_;
    const report::PreparedPage* shownPage_ = nullptr;
    report::RenderOptions options_;
    double zoom_ = 1.0;
    QString marked_;
    QStringList cut_;

    quint64 generation_ = 0; // a new page or new options: pictures of older ones are stale
    quint64 requested_ = 0;  // the id of the last request
    int requestedDpi_ = 0;
    QRect requestedArea_;
    QImage image_;
    QRect imageArea_;
    int imageDpi_ = 0;
    quint64 imageGeneration_ = 0;
    std::unique_ptr<PageRenderer> renderer_; // last: stopped before anything it reports to goes
};
