#pragma once

class QApplication;

// One look for every window of the program, applied once at start-up.
void applyStyle(QApplication& app);
