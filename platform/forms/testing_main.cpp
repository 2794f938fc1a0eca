// main() of every window test: the application object first, then GoogleTest.

#include "platform/forms/testing.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Window tests run on the offscreen platform, also when CTest lists
    // them or someone runs the program by hand.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Windows close all the time in tests; that must not end anything.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    forms::testing::InstallStrictSeams();
    return RUN_ALL_TESTS();
}
