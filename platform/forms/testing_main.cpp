// main() of every window test: the application object first, then GoogleTest.

#include "forms/testing.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Windows close all the time in tests; that must not end anything.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    forms::testing::InstallStrictSeams();
    return RUN_ALL_TESTS();
}
