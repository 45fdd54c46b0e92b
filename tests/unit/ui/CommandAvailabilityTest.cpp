#include "CommandAvailability.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandAvailabilityTest, EachCommandIsEnabledByItsRuleOrSaysWhatToDoFirst)
{
    const QString opc =
        QStringLiteral("Подключен OPC-клиент: блокировка, разблокировка и останов недоступны");
    const WindowState lockedPlanning{true, true, false};
    const WindowState unlockedPlanning{false, true, false};
    const WindowState editing{false, false, false};
    const WindowState client{true, true, true};
    const struct {
        const char* command;
        WindowState state;
        const char* why; // nullptr: enabled
    } cases[] = {
        {"AddToolButton", lockedPlanning,
         "Разблокируйте редактирование и остановите планирование, чтобы изменить задачи"},
        {"EditToolButton", unlockedPlanning, "Остановите планирование, чтобы изменить задачи"},
        {"DeleteToolButton",
         {true, false, false},
         "Разблокируйте редактирование, чтобы изменить задачи"},
        {"SaveToolButton", editing, nullptr},
        {"SettingsToolButton", unlockedPlanning,
         "Остановите планирование, чтобы изменить настройки"},
        {"SettingsToolButton", editing, nullptr},
        {"StartToolButton", unlockedPlanning, "Планирование уже запущено"},
        {"StartToolButton", editing, nullptr},
        {"LockToolButton", unlockedPlanning, nullptr},
        {"LockToolButton", lockedPlanning, "Редактирование уже заблокировано"},
        {"LockToolButton", editing, "Запустите планирование, чтобы заблокировать редактирование"},
        {"UnlockToolButton", lockedPlanning, nullptr},
        {"UnlockToolButton", editing, "Редактирование уже разблокировано"},
        {"StopToolButton", unlockedPlanning, nullptr},
        {"StopToolButton", lockedPlanning,
         "Разблокируйте редактирование, чтобы остановить планирование"},
        {"StopToolButton", editing, "Планирование не запущено"},
        {"RunToolButton", lockedPlanning, nullptr},
        {"ShowReportButton", editing, "Запустите планирование, чтобы выполнить отчет"},
        {"AboutToolButton", client, nullptr},
    };
    for (const auto& c : cases) {
        const CommandAvailability got = AvailabilityOf(QString::fromLatin1(c.command), c.state);
        const CommandAvailability expected =
            c.why ? CommandAvailability{false, QString::fromUtf8(c.why)} : CommandAvailability{};
        EXPECT_EQ(got, expected) << c.command << ": " << got.why.toStdString();
    }
    for (const char* command : {"LockToolButton", "UnlockToolButton", "StopToolButton"})
        EXPECT_EQ(AvailabilityOf(QString::fromLatin1(command), client),
                  (CommandAvailability{false, opc}))
            << command << ": a connected client keeps the lock and planning as they are";
}

} // namespace
