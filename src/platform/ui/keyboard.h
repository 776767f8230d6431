#pragma once

class QApplication;

namespace platform::ui {

// Keyboard habits of the whole program, as its users know them from their other office
// programs: Enter on a focused button presses it, as Space does.
void installKeyboardConventions(QApplication& app);

} // namespace platform::ui
