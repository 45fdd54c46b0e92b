#pragma once

#include "FileSettingsStore.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real taskvane binary run in a program folder, settings store and
// runtime folder of its own, so that runs never touch the user's home.
class TaskvaneSandbox {
public:
    TaskvaneSandbox();

    QString ProgramFolder() const { return root_.filePath(QStringLiteral("program")); }
    QString LogsFolder() const { return QDir(ProgramFolder()).filePath(QStringLiteral("logs")); }
    QString ConfigHome() const { return root_.filePath(QStringLiteral("config")); }

    // The settings store the program reads.
    FileSettingsStore Settings() const;
    void WriteProgramFile(const QString& name, const QByteArray& content) const;
    void SetLanguage(const QString& name) const;

    // Log files of the program folder, oldest number first.
    QStringList LogFiles() const;
    static QStringList ReadLines(const QString& path);

    // Sets a variable of the environment the program starts with (a display).
    void SetEnvironment(const QString& name, const QString& value);

    // A started copy; the caller ends it.
    QProcess* Start(const QStringList& arguments = {});
    // Runs the admin tool over this program folder and settings; its exit
    // code, and what it wrote where asked.
    int RunAdmin(const QStringList& arguments, QString* output = nullptr,
                 QString* errors = nullptr) const;
    // Lines of every log file that end in text.
    int CountLogLines(const QString& text) const;
    // Waits until the log files hold count lines ending in text; false after a generous deadline.
    bool WaitForLogLine(const QString& text, int count = 1) const;

private:
    QProcessEnvironment Environment() const;

    QTemporaryDir root_;
    QProcessEnvironment overrides_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Sends the signal and waits for the process to end; false if it does not.
bool EndWith(QProcess& process, int signal);
