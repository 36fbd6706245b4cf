#include <gtest/gtest.h>

#include <QApplication>

// The one main of every test program. Fonts, pictures, dialogs and widgets need a
// GUI application; the tests never show a window, so without a platform chosen they
// run offscreen, also while CTest lists them (the listing runs without the tests'
// environment).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
