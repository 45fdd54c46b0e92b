// The printer list needs a GUI application; tests run offscreen.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
