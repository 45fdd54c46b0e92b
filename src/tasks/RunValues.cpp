/*
 * Turns a task's parameter values and export path into the texts one run passes, either as the
 * task holds them or with their placeholders filled at the run's start. FillRunValues fills the
 * parameters in order through one RunPlaceholders, giving each filled value to it so that later
 * parameters can use it. It rewraps any PlaceholderError with the parameter or the export path
 * that failed.
 */
#include "RunValues.h"

#include "LaunchTask.h"
#include "RunPlaceholders.h"
#include "TfrxResources.h"

#include <algorithm>

RunValues RunValues::AsWritten(const TLaunchTask& task)
{
    return {task.ParamValues, task.exportpath, {}};
}

bool HasRunPlaceholders(const TLaunchTask& task)
{
    const auto braced = [](const QString& text) {
        return text.contains(u'{');
    };
    // Only a '{' is looked for, so any brace counts even when it is no placeholder. The export
    // path counts only when the task exports.
    return std::any_of(task.ParamValues.begin(), task.ParamValues.end(), braced) ||
           (task.export_ && braced(task.exportpath));
}

RunValues FillRunValues(const TLaunchTask& task, const QDateTime& start, const ShiftTable& shifts)
{
    RunPlaceholders placeholders(start, shifts, task.Name());
    RunValues values;
    // ParamValues is indexed with the same i, so it must hold at least as many entries as
    // ParamKeys.
    for (qsizetype i = 0; i < task.ParamKeys.size(); ++i) {
        try {
            values.paramValues << placeholders.Fill(task.ParamValues[i]);
        } catch (const PlaceholderError& error) {
            throw PlaceholderError(
                QStringLiteral("%1 %2: %3")
                    .arg(Localize(QStringLiteral("qr1189"), QStringLiteral("параметр")),
                         task.ParamKeys[i], error.Message()));
        }
        // The value is given only after it is filled, so a value sees the filled parameters before
        // it.
        placeholders.SetParameter(task.ParamKeys[i], values.paramValues.last());
    }
    if (!task.export_) {
        values.exportPath = task.exportpath; // unused: no reason to fail the run over it
        return values;
    }
    try {
        values.exportPath = placeholders.FillPath(task.exportpath);
        // Without kept files or with an empty path, exportNames stays the empty default pattern.
        if (task.keepfiles > 0 && !task.exportpath.isEmpty())
            values.exportNames = placeholders.FileNamePattern(task.exportpath);
    } catch (const PlaceholderError& error) {
        throw PlaceholderError(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr1190"), QStringLiteral("путь экспорта")), error.Message()));
    }
    return values;
}
