// Widget tests need the application object; they run on the offscreen
// platform, and no modal loop may wait for a person.
#include "ModalDialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // CTest lists the cases without the tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetModalLoopsUnattended(true);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
