#include "ShiftsCommand.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "SettingsStore.h"
#include "ShiftTable.h"

#include <stdexcept>

namespace {

void Show(const SettingsStore& settings, AdminConsole& console)
{
    const ShiftTable table = ReadShiftTable(settings);
    if (!table.Problem().isEmpty())
        throw CommandFailure(table.Problem());
    const bool set = settings.ReadString(ShiftsSettingsKey, ShiftStartsValue).has_value();
    console.out << table.ToText() << (set ? QString() : QStringLiteral(" (default)")) << u'\n';
}

} // namespace

void ShiftsCommand(const QStringList& arguments, SettingsStore& settings, AdminConsole& console)
{
    if (arguments.isEmpty())
        return Show(settings, console);
    const QString& action = arguments.first();
    if (action == QLatin1String("set") && arguments.size() > 1) {
        try {
            const ShiftTable table = ShiftTable::FromText(arguments.sliced(1).join(u' '));
            settings.WriteString(ShiftsSettingsKey, ShiftStartsValue, table.ToText());
        } catch (const std::invalid_argument& error) {
            throw UsageError(QString::fromStdString(error.what()));
        }
    } else if (action == QLatin1String("default") && arguments.size() == 1) {
        settings.DeleteValue(ShiftsSettingsKey, ShiftStartsValue);
    } else {
        throw UsageError(QStringLiteral("usage: taskvane-admin shifts [set HH:mm... | default]"));
    }
    Show(settings, console);
    console.out << QStringLiteral("Taskvane uses this from the next start of planning\n");
}
