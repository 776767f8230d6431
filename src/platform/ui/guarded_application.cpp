/*
 * Installs the program-wide event filters at construction and wraps each event delivery, so an
 * exception leaving a handler is reported and counted.
 */
#include "platform/ui/guarded_application.h"

#include "platform/prompt.h"
#include "platform/ui/fixed_frames.h"
#include "platform/ui/keyboard.h"

#include <exception>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    platform::ui::installKeyboardConventions(*this);
    platform::ui::installFixedFrames(*this);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ++escaped_;
        platform::reportError(nullptr, QString::fromUtf8(e.what()));
    } catch (...) {
        ++escaped_;
        platform::reportError(nullptr, QStringLiteral("程序内部错误"));
    }
    // Reached only after a caught error: the event counts as unhandled.
    return false;
}
