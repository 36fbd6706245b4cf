#include <gtest/gtest.h>

#include <QApplication>

// Fonts, pictures and dialogs of the configuration code need a GUI application.
// The tests never show a window: without a platform chosen they run offscreen,
// also while CTest lists them.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
