#include <QGuiApplication>

#include <gtest/gtest.h>

// The main of test programs that draw: receipts are laid out and rasterised with fonts, so they
// need a GUI application, offscreen when there is no display (test discovery runs without one).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
