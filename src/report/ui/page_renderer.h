#pragma once

#include "report/renderer.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Draws pictures of pages on a thread of its own, so that a page that takes long to draw never
// freezes the window. One picture is drawn at a time; a new request replaces one still waiting
// and stops the one being drawn, so the newest request is always the next to be served and at
// most two pictures exist at once.
class PageRenderer : public QObject {
    Q_OBJECT
public:
    struct Request {
        std::shared_ptr<const report::PreparedPage> page; // shared with the view, never changed
        report::RenderOptions options;
        int dpi = 96;
        QRect area; // pixels of the whole page at `dpi`
        quint64 id = 0;
    };

    explicit PageRenderer(QObject* parent = nullptr);
    ~PageRenderer() override;

    void request(Request request);

signals:
    // A picture is ready (delivered on the thread the renderer lives in).
    // `cut`: the texts drawn cut, of the objects in `area`.
    void rendered(quint64 id, const QImage& image, const QRect& area, int dpi,
                  const QStringList& cut);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> waiting_;
    bool quit_ = false;
    std::atomic<bool> stopCurrent_{false};
    std::thread thread_;
};
