/*
 * Runs one drawing thread, started in the constructor and joined in the destructor. The request
 * method and the destructor share waiting_ and quit_ under mutex_; stopCurrent_ is atomic and
 * serves as the render's cancel flag.
 */
#include "report/ui/page_renderer.h"

PageRenderer::PageRenderer(QObject* parent) : QObject(parent), thread_([this] { run(); }) {}

PageRenderer::~PageRenderer() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        // Drops any pending job so that the thread returns instead of drawing it.
        waiting_.reset();
        stopCurrent_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PageRenderer::request(Request request) {
    {
        const std::lock_guard lock(mutex_);
        waiting_ = std::move(request);
        stopCurrent_ = true;
    }
    wake_.notify_one();
}

void PageRenderer::run() {
    for (;;) {
        Request job;
        {
            std::unique_lock lock(mutex_);
            // The predicate covers spurious wakeups; quit_ is checked before a waiting job is
            // taken.
            wake_.wait(lock, [this] { return quit_ || waiting_.has_value(); });
            if (quit_)
                return;
            job = std::move(*waiting_);
            waiting_.reset();
            // Cleared under the lock together with taking the job, so a request arriving later
            // sets it again.
            stopCurrent_ = false;
        }
        job.options.cancel = &stopCurrent_;
        QStringList cut;
        // A local list; the pointer is valid only during renderImage.
        job.options.cutTexts = &cut;
        const QImage image = report::renderImage(*job.page, job.dpi, job.options, job.area);
        if (stopCurrent_)
            continue; // a newer request came meanwhile; this picture is half drawn
        emit rendered(job.id, image, job.area, job.dpi, cut);
    }
}
