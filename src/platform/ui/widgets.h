#pragma once

#include <QLabel>
#include <QString>

class QWidget;

// Small helpers that every form of the program uses to build its controls.
namespace platform {

// Names a control as the program refers to it ("Edit26", "BitBtn4").
template <class Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// A label for `field`: its buddy, and the field's accessible name, so a screen reader
// announces the field by what the screen shows beside it.
QLabel* labelFor(const QString& text, QWidget* field, QWidget* parent);

// The 宋体 face of the program's forms at `pixels` pixels.
QFont formFont(int pixels);

} // namespace platform
