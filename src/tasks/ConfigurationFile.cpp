// Reading and writing the task list as the encrypted configuration file.

#include "ConfigurationFile.h"

#include "AtomicFile.h"
#include "ConfigurationXml.h"
#include "Crypter.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "TfrxResources.h"

#include <QFileInfo>
#include <memory>

namespace {

// Reads a task element's parameters; a broken one is logged and left out.
void ReadParameters(const ConfigurationElement& element, TLaunchTask& task,
                    ConfigurationLoadReport::Task& outcome)
{
    for (const ConfigurationElement& child : element.Children()) {
        const QString problem =
            !child.HasAttribute("value")
                ? QStringLiteral("value")
                : (!child.HasAttribute("key") ? QStringLiteral("key") : QString());
        if (!problem.isEmpty()) {
            WriteLog(QStringLiteral("Task \"%1\": a parameter lacks the attribute \"%2\"")
                         .arg(task.Name(), problem));
            ++outcome.skippedParameters;
            continue;
        }
        task.AddParam(child.Attribute("key"), child.Attribute("value"));
    }
    outcome.parameters = static_cast<int>(task.ParamKeys.size());
}

} // namespace

ConfigurationLoadReport TLaunchTasksList::LoadFromFile(const QString& fileName,
                                                       const SettingsStore& settings)
{
    ConfigurationLoadReport report;
    WriteLog(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0676"), QStringLiteral("Чтение списка задач из файла")),
        fileName));
    Clear();
    if (!QFileInfo::exists(fileName)) {
        report.error = Localize(QStringLiteral("qr0677"), QStringLiteral("Файл %s не найден"))
                           .replace(QLatin1String("%s"), fileName);
        WriteLog(report.error);
        return report;
    }
    report.fileExists = true;
    try {
        const std::optional<QByteArray> document =
            LoadCryptedXml(fileName, ConfiguredCipherKey(settings));
        if (!document) {
            throw ConfigurationError(
                QStringLiteral("%1: %2")
                    .arg(Localize(QStringLiteral("qr0700"),
                                  QStringLiteral(
                                      "Файл конфигурации поврежден или зашифрован другим ключом")),
                         fileName)
                    .toStdString());
        }
        const ConfigurationDocument parsed(*document);
        for (const ConfigurationElement& element : parsed.Tasks()) {
            ConfigurationLoadReport::Task outcome;
            try {
                auto task = std::make_unique<TLaunchTask>();
                const bool kept = ReadTaskAttributes(element, *task, NewTaskName());
                outcome.name = task->Name();
                if (kept) {
                    ReadParameters(element, *task, outcome);
                    Add(task.release());
                    outcome.loaded = true;
                }
            } catch (const std::exception& error) {
                outcome.reason = QString::fromStdString(error.what());
                WriteLog(outcome.reason);
            }
            report.tasks.push_back(std::move(outcome));
        }
        report.fileRead = true;
    } catch (const std::exception& error) {
        Clear();
        report.tasks.clear();
        report.error = QString::fromStdString(error.what());
        WriteLog(report.error);
    }
    return report;
}

QByteArray TLaunchTasksList::Document() const
{
    return BuildConfigurationXml(std::vector<const TLaunchTask*>(items_.begin(), items_.end()));
}

void TLaunchTasksList::SaveToFile(const QString& fileName, const SettingsStore& settings) const
{
    const QByteArray stored = TCrypter(ConfiguredCipherKey(settings)).EncryptStream(Document());
    // One bad save can be undone: the file it replaces stays as the backup.
    ReplaceFileContent(fileName, stored,
                       [&fileName] { KeepCopyOf(fileName, ConfigurationBackupName(fileName)); });
}
