/*
 * Decides for each toolbar command of the main window whether it can be used in the given state
 * and, when it cannot, gives a localized reason. AvailabilityOf dispatches on the action's object
 * name. The task-editing commands and Settings share EditingCommand, which checks the edit lock
 * and planning together. Lock, Unlock and Stop first refuse while an OPC client is connected. A
 * name it does not know is enabled.
 */
#include "CommandAvailability.h"

#include "TfrxResources.h"

#include <QSet>

namespace {

// The key is plain Latin-1; the default is decoded as UTF-8 because the defaults are Cyrillic
// literals.
QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

CommandAvailability Enabled()
{
    // The default value means enabled, with an empty reason.
    return {};
}

CommandAvailability Disabled(const QString& why)
{
    return {false, why};
}

// Tasks and the configuration change only while unlocked with planning stopped.
CommandAvailability EditingCommand(const WindowState& state, bool settings)
{
    // The combined case must come first, so that the message names both steps; otherwise the next
    // branch would mention only unlocking.
    if (state.editLocked && state.planning)
        return Disabled(settings ? Text("qr1291", "Разблокируйте редактирование и остановите "
                                                  "планирование, чтобы изменить настройки")
                                 : Text("qr1287", "Разблокируйте редактирование и остановите "
                                                  "планирование, чтобы изменить задачи"));
    if (state.editLocked)
        return Disabled(
            settings ? Text("qr1289", "Разблокируйте редактирование, чтобы изменить настройки")
                     : Text("qr1285", "Разблокируйте редактирование, чтобы изменить задачи"));
    if (state.planning)
        return Disabled(settings
                            ? Text("qr1290", "Остановите планирование, чтобы изменить настройки")
                            : Text("qr1286", "Остановите планирование, чтобы изменить задачи"));
    return Enabled();
}

QString OpcClientReason()
{
    return Text("qr0907", "Подключен OPC-клиент: блокировка, разблокировка и останов недоступны");
}

} // namespace

CommandAvailability AvailabilityOf(const QString& command, const WindowState& state)
{
    // Built once, on the first call.
    static const QSet<QString> editing{
        QStringLiteral("NewToolButton"),     QStringLiteral("SaveToolButton"),
        QStringLiteral("RefreshToolButton"), QStringLiteral("AddToolButton"),
        QStringLiteral("EditToolButton"),    QStringLiteral("DeleteToolButton"),
        QStringLiteral("CopyToolButton")};
    if (editing.contains(command))
        return EditingCommand(state, false);
    if (command == u"SettingsToolButton")
        return EditingCommand(state, true);
    // A running planning is refused first. Otherwise the editing rules apply, so with the lock on
    // and planning stopped the reason is qr1285.
    if (command == u"StartToolButton") {
        if (state.planning)
            return Disabled(Text("qr1288", "Планирование уже запущено"));
        return EditingCommand(state, false);
    }
    // The checks run in order: an OPC client comes first, then an existing lock, then stopped
    // planning. Locking is allowed only while planning runs.
    if (command == u"LockToolButton") {
        if (state.opcClientConnected)
            return Disabled(OpcClientReason());
        if (state.editLocked)
            return Disabled(Text("qr1292", "Редактирование уже заблокировано"));
        if (!state.planning)
            return Disabled(
                Text("qr1293", "Запустите планирование, чтобы заблокировать редактирование"));
        return Enabled();
    }
    if (command == u"UnlockToolButton") {
        if (state.opcClientConnected)
            return Disabled(OpcClientReason());
        if (!state.editLocked)
            return Disabled(Text("qr1294", "Редактирование уже разблокировано"));
        return Enabled();
    }
    // In the default WindowState (locked, not planning) the answer is qr1295, because planning is
    // checked before the lock.
    if (command == u"StopToolButton") {
        if (state.opcClientConnected)
            return Disabled(OpcClientReason());
        if (!state.planning)
            return Disabled(Text("qr1295", "Планирование не запущено"));
        if (state.editLocked)
            return Disabled(
                Text("qr1296", "Разблокируйте редактирование, чтобы остановить планирование"));
        return Enabled();
    }
    // These need only running planning; the edit lock does not matter.
    if (command == u"RunToolButton" || command == u"ShowReportButton") {
        if (!state.planning)
            return Disabled(Text("qr1297", "Запустите планирование, чтобы выполнить отчет"));
        return Enabled();
    }
    // Names not listed above, including unknown ones, stay enabled.
    return Enabled();
}
