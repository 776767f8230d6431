#pragma once

class QApplication;

namespace platform::ui {

// A window given a fixed frame (Qt::MSWindowsFixedSizeDialogHint) cannot be resized under any
// window manager: at its first showing the size its layout gave it becomes its only size. X11
// window managers read a fixed size, not that hint, and leave a resizable window a resize
// border along its bottom edge.
void installFixedFrames(QApplication& app);

} // namespace platform::ui
