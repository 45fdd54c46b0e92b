/*
 * Runs the program with its server registration switches and checks the settings key they write.
 * Each spelling of the register switch stores the executable and an endpoint URL, and -unregserver
 * removes the key. Both end the program with exit code 0 and no stop record, while -Embedding and
 * /automation let it run normally.
 */
#include "QtPrinters.h"
#include "TaskvaneProcess.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString RegistrationKey = QStringLiteral("\\Software\\Taskvane\\OpcUa\\Registration");
const QString StopRecord =
    QStringLiteral("Останов Taskvane (%1)").arg(QStringLiteral(TASKVANE_VERSION));

// Runs the program with the arguments until it ends by itself.
int RunToEnd(TaskvaneSandbox& sandbox, const QStringList& arguments)
{
    QProcess* run = sandbox.Start(arguments);
    if (!run->waitForFinished(20000)) {
        run->kill();
        return -1;
    }
    // A crash counts as -1, like a timeout, so it never equals an expected exit code of 0.
    return run->exitStatus() == QProcess::NormalExit ? run->exitCode() : -1;
}

TEST(OpcSwitches, RegisterAndUnregisterEndTheProgramWithoutAStopRecord)
{
    // Slash, dash and mixed case are all checked, each in a fresh sandbox.
    for (const char* registerSwitch : {"/regserver", "-REGSERVER", "/RegServer"}) {
        TaskvaneSandbox sandbox;
        ASSERT_EQ(RunToEnd(sandbox, {QString::fromLatin1(registerSwitch)}), 0) << registerSwitch;
        EXPECT_EQ(sandbox.Settings().ReadString(RegistrationKey, QStringLiteral("Executable")),
                  QString::fromLatin1(TASKVANE_BINARY))
            << registerSwitch;
        EXPECT_TRUE(sandbox.Settings()
                        .ReadString(RegistrationKey, QStringLiteral("EndpointUrl"))
                        .has_value());
        EXPECT_EQ(sandbox.CountLogLines(StopRecord), 0) << registerSwitch;

        ASSERT_EQ(RunToEnd(sandbox, {QStringLiteral("-unregserver")}), 0);
        EXPECT_FALSE(sandbox.Settings().KeyExists(RegistrationKey));
        EXPECT_EQ(sandbox.CountLogLines(StopRecord), 0);
    }
}

TEST(OpcSwitches, EmbeddingAndAutomationChangeNothing)
{
    TaskvaneSandbox sandbox;
    QProcess* run = sandbox.Start({QStringLiteral("-Embedding"), QStringLiteral("/automation")});
    const QString started =
        QStringLiteral("Запуск Taskvane (%1)").arg(QStringLiteral(TASKVANE_VERSION));
    ASSERT_TRUE(sandbox.WaitForLogLine(started));
    ASSERT_TRUE(EndWith(*run, SIGINT));
    // Unlike registration, a normal run ended by SIGINT writes exactly one stop record.
    EXPECT_EQ(sandbox.CountLogLines(StopRecord), 1);
    // A normal run keeps the registration current.
    EXPECT_TRUE(sandbox.Settings().KeyExists(RegistrationKey));
}

} // namespace
