#include "ConfigurationCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "Crypter.h"
#include "Languages.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "MomentText.h"
#include "ScheduleForecast.h"
#include "XmlDocumentEncoding.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void FailAbout(const QString& fileName, const QString& problem)
{
    throw CommandFailure(QStringLiteral("%1: %2").arg(fileName, problem));
}

QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        FailAbout(fileName, QStringLiteral("no such file"));
    if (!file.open(QIODevice::ReadOnly))
        FailAbout(fileName, file.errorString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        FailAbout(fileName, file.errorString());
    return content;
}

// The user's language first: default task names and messages then read as in
// Taskvane's log.
ConfigurationLoadReport LoadTasks(TLaunchTasksList& tasks, const QString& fileName,
                                  AdminConsole& console)
{
    const LanguageLoadResult language = LoadLanguage();
    if (!language.error.isEmpty())
        console.Warn(LanguageRefusalRecord(language));
    ConfigurationLoadReport report = tasks.LoadFromFile(fileName);
    if (!report.fileRead)
        throw CommandFailure(report.error);
    return report;
}

QString Counted(int count, const QString& noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(noun,
                                                    count == 1 ? QString() : QStringLiteral("s"));
}

QString Outcome(const ConfigurationLoadReport::Task& task)
{
    if (!task.loaded) {
        // Taskvane drops such a task without a word.
        return task.reason.isEmpty() ? QStringLiteral("skipped: its interval is 0")
                                     : QStringLiteral("skipped: ") + task.reason;
    }
    QString outcome =
        QStringLiteral("loaded, ") + Counted(task.parameters, QStringLiteral("parameter"));
    if (task.skippedParameters > 0)
        outcome += QStringLiteral(" (%1 skipped)").arg(task.skippedParameters);
    return outcome;
}

} // namespace

void DecryptCommand(const QString& fileName, AdminConsole& console)
{
    if (!QFileInfo::exists(fileName))
        FailAbout(fileName, QStringLiteral("no such file"));
    const std::optional<QByteArray> document =
        LoadCryptedXml(fileName, ConfiguredCipherKey(UserSettings()));
    if (!document)
        FailAbout(fileName,
                  QStringLiteral("the file is damaged or was encrypted with another key"));
    try {
        console.out << WithCharactersForReferences(
            WithDeclaredEncoding(DecodeXmlDocument(*document), QStringLiteral("utf-8")));
    } catch (const CommandFailure& error) {
        FailAbout(fileName, QString::fromStdString(error.what()));
    }
}

void EncryptCommand(const QString& xmlFileName, const QString& fileName)
{
    const QByteArray text = ReadFile(xmlFileName);
    QByteArray document;
    try {
        document = ToWindows1251XmlDocument(text);
    } catch (const CommandFailure& error) {
        FailAbout(xmlFileName, QString::fromStdString(error.what()));
    }
    SaveCryptedXml(document, fileName, ConfiguredCipherKey(UserSettings()));
}

void CheckCommand(const QString& fileName, AdminConsole& console)
{
    TLaunchTasksList tasks(true);
    const ConfigurationLoadReport report = LoadTasks(tasks, fileName, console);
    int loaded = 0;
    int parameters = 0;
    for (size_t i = 0; i < report.tasks.size(); ++i) {
        const ConfigurationLoadReport::Task& task = report.tasks[i];
        QString line = QStringLiteral("task %1").arg(i + 1);
        if (!task.name.isEmpty())
            line += QStringLiteral(" \"%1\"").arg(task.name);
        console.out << line << QStringLiteral(": ") << Outcome(task) << '\n';
        if (task.loaded) {
            ++loaded;
            parameters += task.parameters;
        }
    }
    console.out << QStringLiteral("%1 of %2 loaded, %3\n")
                       .arg(loaded)
                       .arg(Counted(static_cast<int>(report.tasks.size()), QStringLiteral("task")),
                            Counted(parameters, QStringLiteral("parameter")));
}

void NextCommand(const QString& fileName, SystemTimePoint from, int count, AdminConsole& console)
{
    TLaunchTasksList tasks(true);
    LoadTasks(tasks, fileName, console);
    for (int i = 0; i < tasks.Count(); ++i) {
        const TLaunchTask& task = *tasks.Items(i);
        for (const TDateTime moment : NextDueMoments(task, from, count))
            console.out << task.Name() << '\t' << MomentText(moment) << '\n';
    }
}
