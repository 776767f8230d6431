#pragma once

#include "platform/prompt.h"

#include <QObject>
#include <QWidget>
#include <type_traits>
#include <utility>

// Every handler the user can set off runs inside the error guard: an error it does not handle
// itself is shown with its own message and ends that handler, never the program.
namespace platform::ui {

// `handler` as a slot that cannot throw. It takes the signal's arguments when it can use
// them, none otherwise.
template <class Handler> auto guard(QWidget* owner, Handler handler) {
    return [owner, handler = std::move(handler)](auto&&... args) mutable {
        platform::guarded(owner, [&] {
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}

// Connects `signal` to `handler`, run inside the guard; the connection ends with `owner`.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, QWidget* owner,
                                       Handler handler) {
    return QObject::connect(sender, signal, owner, guard(owner, std::move(handler)));
}

// An event handler's body inside the guard: `fallback` is its answer after an error.
template <class Body> bool guardedEvent(QWidget* owner, Body&& body, bool fallback = false) {
    bool result = fallback;
    platform::guarded(owner, [&] { result = body(); });
    return result;
}

} // namespace platform::ui
