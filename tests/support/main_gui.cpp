// Test entry point for widgets: a QApplication on the offscreen platform, then every test.

#include "platform/ui/guarded_application.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Listing the tests runs this too, outside ctest's environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    GuardedApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
