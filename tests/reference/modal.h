#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Runs `step` on the modal dialog of type `Dialog` once the event loop shows it; a missing
// dialog is a failure.
template <class Dialog> void onModal(std::function<void(Dialog&)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog was shown";
            return;
        }
        step(*dialog);
    });
}
