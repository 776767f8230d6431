/*
 * Adds an application-wide event filter that turns Return or Enter on a focused, enabled button
 * into a click and consumes the key.
 */
#include "platform/ui/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace platform::ui {
namespace {

class EnterPressesButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Return with Shift, Ctrl or Alt passes on unchanged; the keypad flag alone is allowed,
        // since the keypad's Enter key sets it.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void installKeyboardConventions(QApplication& app) {
    app.installEventFilter(new EnterPressesButtons(&app));
}

} // namespace platform::ui
