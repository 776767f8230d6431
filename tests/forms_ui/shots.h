#pragma once

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

// With PIAOJU_SHOTS set, the window as drawn is kept there as <name>.png, to be looked at.
inline void keepShot(QWidget* window, const char* name) {
    const QString folder = qEnvironmentVariable("PIAOJU_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(500); // layouts settle, pages drawn on their thread arrive
    window->grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

// Shows the window, makes it the active one and puts the focus on `focus`, so that keys and
// shortcuts reach it as they reach the clerk's window.
inline void showActive(QWidget* window, QWidget* focus) {
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    focus->setFocus(Qt::OtherFocusReason);
}

// A key as the clerk presses it: to the widget that has the focus.
// An Alt shortcut presses its button as a short animated click: the press waits it out.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    if (modifiers & Qt::AltModifier)
        QTest::qWait(300);
}
