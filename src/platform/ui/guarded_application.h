#pragma once

#include <QApplication>

// The application object of the program and of the widget tests, with the program's keyboard
// habits and fixed frames. An error that escapes an event handler despite the guards is shown
// with its own message instead of ending the program, and counted, so that tests can prove no
// handler lets one out.
class GuardedApplication final : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Errors caught here since the start.
    int escapedErrors() const { return escaped_; }

private:
    int escaped_ = 0;
};
