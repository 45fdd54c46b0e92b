// Widget tests need the application object; they run on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // Test discovery lists the cases without the tests' environment, and must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
