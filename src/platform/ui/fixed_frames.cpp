#include "platform/ui/fixed_frames.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>

namespace platform::ui {
namespace {

class FixedFrames final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() ||
            !window->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint))
            return false;
        // A layout that fixes the size itself is left to do so; any other would set the
        // limits of the size again each time it is laid out.
        if (QLayout* layout = window->layout();
            layout && layout->sizeConstraint() != QLayout::SetFixedSize)
            layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        if (window->minimumSize() != window->maximumSize())
            window->setFixedSize(window->size());
        return false;
    }
};

} // namespace

void installFixedFrames(QApplication& app) {
    app.installEventFilter(new FixedFrames(&app));
}

} // namespace platform::ui
