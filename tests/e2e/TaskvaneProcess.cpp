#include "TaskvaneProcess.h"

#include "FileSettingsStore.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <memory>

namespace {

constexpr int DeadlineMs = 20000;

} // namespace

TaskvaneSandbox::TaskvaneSandbox()
{
    QDir().mkpath(ProgramFolder());
    QDir().mkpath(root_.filePath(QStringLiteral("runtime")));
    // Any free port, so that runs never meet each other or a real Taskvane.
    Settings().WriteString(QStringLiteral("\\Software\\Taskvane\\OpcUa"),
                           QStringLiteral("EndpointUrl"), QStringLiteral("opc.tcp://127.0.0.1:0"));
}

FileSettingsStore TaskvaneSandbox::Settings() const
{
    return FileSettingsStore(QDir(ConfigHome()).filePath(QStringLiteral("taskvane/registry")));
}

void TaskvaneSandbox::WriteProgramFile(const QString& name, const QByteArray& content) const
{
    QFile file(QDir(ProgramFolder()).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

void TaskvaneSandbox::SetLanguage(const QString& name) const
{
    Settings().WriteString(QStringLiteral("\\Software\\Quorix Reporter\\Resources"),
                           QStringLiteral("Language"), name);
}

QStringList TaskvaneSandbox::LogFiles() const
{
    QStringList files;
    for (const QString& name :
         QDir(LogsFolder()).entryList({QStringLiteral("launcher_*.txt")}, QDir::Files))
        files << QDir(LogsFolder()).filePath(name);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return files;
}

QStringList TaskvaneSandbox::ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QProcessEnvironment TaskvaneSandbox::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TASKVANE_HOME"), ProgramFolder());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       root_.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(overrides_);
    return environment;
}

void TaskvaneSandbox::SetEnvironment(const QString& name, const QString& value)
{
    overrides_.insert(name, value);
}

int TaskvaneSandbox::RunAdmin(const QStringList& arguments, QString* output, QString* errors) const
{
    QProcess admin;
    admin.setProcessEnvironment(Environment());
    admin.start(QStringLiteral(ADMIN_BINARY), arguments);
    if (!admin.waitForFinished(DeadlineMs) || admin.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = QString::fromUtf8(admin.readAllStandardOutput());
    if (errors)
        *errors = QString::fromUtf8(admin.readAllStandardError());
    return admin.exitCode();
}

QProcess* TaskvaneSandbox::Start(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->setProgram(QStringLiteral(TASKVANE_BINARY));
    process->setArguments(arguments);
    process->start();
    process->waitForStarted();
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

int TaskvaneSandbox::CountLogLines(const QString& text) const
{
    int count = 0;
    for (const QString& file : LogFiles()) {
        const QStringList lines = ReadLines(file);
        count += static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(text); }));
    }
    return count;
}

bool TaskvaneSandbox::WaitForLogLine(const QString& text, int count) const
{
    const QDeadlineTimer deadline(DeadlineMs);
    while (CountLogLines(text) < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool EndWith(QProcess& process, int signal)
{
    ::kill(static_cast<pid_t>(process.processId()), signal);
    return process.waitForFinished(DeadlineMs);
}
