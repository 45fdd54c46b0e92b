/*
 * Judges the values typed into a task editor without touching any widget: each check returns
 * nothing, a refusal that blocks saving, or a confirmable warning. Findings always runs the name
 * and template checks, runs the export folder check only when export is on and the one-time moment
 * check only when a moment is given, then moves refusals ahead of warnings. Whether a name is
 * taken and what time it is now both come from the caller through the constructor.
 */
#include "TaskInputCheck.h"

#include "DateTimeFormat.h"
#include "TfrxResources.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// A refusal is not confirmable and blocks saving; a warning, below, may be confirmed by the user.
TaskInputFinding Refusal(TaskInputField field, const QString& message)
{
    return {field, false, message};
}

TaskInputFinding Warning(TaskInputField field, const QString& message)
{
    return {field, true, message};
}

// The nearest folder of path that exists, or an empty string.
QString NearestExisting(QString path)
{
    // Example: for "/mnt/share/out" with only "/mnt" existing it returns "/mnt"; when the top of
    // the path does not exist and has no parent left, it returns empty.
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return {};
        path = parent;
    }
    return path;
}

} // namespace

TaskInputCheck::TaskInputCheck(std::function<bool(const QString&)> nameTaken, SystemTimePoint now)
    : nameTaken_(std::move(nameTaken)), now_(now)
{}

std::vector<TaskInputFinding> TaskInputCheck::Findings(const TaskInput& input) const
{
    std::vector<TaskInputFinding> all;
    for (auto finding : {CheckName(input.name), CheckTemplate(input.templatePath),
                         input.exportOn ? CheckExportFolder(input.exportPath) : std::nullopt,
                         input.onceAt ? CheckOnceMoment(*input.onceAt) : std::nullopt}) {
        if (finding)
            all.push_back(std::move(*finding));
    }
    // stable_partition keeps each group's order, so refusals stay in the order name, template,
    // export.
    std::stable_partition(all.begin(), all.end(),
                          [](const TaskInputFinding& finding) { return !finding.confirmable; });
    return all;
}

QString TaskInputCheck::ExportFolder(const QString& exportPath)
{
    // Example: "/out/{name}/r.pdf" is cut to "/out/" and gives "/out"; "r.pdf" gives "." and
    // "/r.pdf" gives "/".
    const qsizetype placeholder = exportPath.indexOf(u'{');
    const QString fixed = placeholder < 0 ? exportPath : exportPath.left(placeholder);
    const qsizetype slash = fixed.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : fixed.left(slash);
}

std::optional<TaskInputFinding> TaskInputCheck::CheckName(const QString& name) const
{
    if (name.trimmed().isEmpty())
        return Refusal(TaskInputField::Name, Text("qr1273", "Введите название задачи."));
    // An empty predicate skips the taken check.
    if (nameTaken_ && nameTaken_(name))
        return Refusal(TaskInputField::Name,
                       QStringLiteral("Задача с именем \"%1\" уже существует!").arg(name));
    return std::nullopt;
}

std::optional<TaskInputFinding> TaskInputCheck::CheckTemplate(const QString& path)
{
    if (path.trimmed().isEmpty())
        return Refusal(TaskInputField::Template, QStringLiteral("Выберите шаблон отчета!"));
    const QFileInfo file(path);
    if (file.exists()) {
        if (!file.isFile() || !file.isReadable())
            return Refusal(TaskInputField::Template,
                           Text("qr1274", "Файл шаблона нельзя прочитать: %1").arg(path));
        return std::nullopt;
    }
    // A folder that is missing as a whole may be a share that is not mounted now.
    if (QFileInfo(file.path()).isDir())
        return Refusal(TaskInputField::Template,
                       Text("qr1275", "Файл шаблона не найден: %1").arg(path));
    return Warning(TaskInputField::Template,
                   Text("qr1276", "Папка шаблона сейчас недоступна (сетевой ресурс не "
                                  "подключён?): %1. Запуски не удадутся, пока её нет.")
                       .arg(file.path()));
}

std::optional<TaskInputFinding> TaskInputCheck::CheckExportFolder(const QString& exportPath)
{
    if (exportPath.trimmed().isEmpty())
        return std::nullopt; // the generator's own default place
    const QString folder = ExportFolder(exportPath);
    const QFileInfo info(folder);
    if (info.isDir())
        return std::nullopt;
    const QString existing = NearestExisting(folder);
    const QFileInfo ancestor(existing);
    // An ancestor that is a file cannot hold the new folder.
    if (existing.isEmpty() || !ancestor.isDir())
        return Refusal(TaskInputField::ExportPath,
                       Text("qr1277", "Папку экспорта нельзя создать: %1 не папка")
                           .arg(existing.isEmpty() ? folder : existing));
    if (!ancestor.isWritable())
        return Refusal(TaskInputField::ExportPath,
                       Text("qr1278", "Папку экспорта %1 нельзя создать: нет права записи в %2")
                           .arg(folder, existing));
    return std::nullopt;
}

std::optional<TaskInputFinding> TaskInputCheck::CheckOnceMoment(const DateTimeParts& moment) const
{
    SystemTimePoint at;
    try {
        // A date or time that EncodeDateTime cannot encode is reported as a warning, not a
        // refusal.
        at = FromLocalDateTime(EncodeDateTime(moment));
    } catch (const std::out_of_range&) {
        return Warning(TaskInputField::OnceMoment,
                       Text("qr1279", "Такой даты нет: задача не запустится ни разу."));
    }
    // A moment equal to now still counts as not yet passed.
    if (at >= now_)
        return std::nullopt;
    return Warning(TaskInputField::OnceMoment,
                   Text("qr1280", "Момент однократного запуска %1 уже прошёл: задача не "
                                  "запустится.")
                       .arg(DateTimeToStr(EncodeDateTime(moment))));
}
