#pragma once

#include "FileSettingsStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <optional>
#include <utility>

// What one run of the tool left behind.
struct AdminRun {
    int exitCode = -1; // -1: crashed or hung
    QString out;
    QStringList errorLines;
};

// The real taskvane-admin with a program folder and a settings store of its
// own, so that runs never touch the user's home.
class AdminSandbox {
public:
    AdminSandbox();

    // A file in the sandbox's own folder.
    QString Path(const QString& name) const { return root_.filePath(name); }
    QString ProgramFolder() const { return Path(QStringLiteral("program")); }
    // The settings store the tool reads and writes.
    FileSettingsStore Settings() const;

    // Runs the tool in the sandbox's folder with the input on its standard
    // input (a pipe) in the given time zone.
    AdminRun Run(const QStringList& arguments, const QByteArray& input = {},
                 const QString& timeZone = QStringLiteral("Europe/Moscow")) const;

    void WriteFile(const QString& name, const QByteArray& content) const;
    QByteArray ReadFile(const QString& name) const;
    // Encrypts the document into the file as Taskvane does, with the built-in key.
    void WriteConfiguration(const QString& name, const QByteArray& document) const;

private:
    QTemporaryDir root_;
};

// A `report` element with every attribute Taskvane requires; the attributes
// given replace the defaults, and std::nullopt leaves the attribute out.
QString
ReportElement(std::initializer_list<std::pair<const char*, std::optional<QString>>> attributes,
              const QString& children = {});

// A windows-1251 configuration document whose `root` holds the text.
QByteArray ConfigurationText(const QString& rootContent);

QByteArray Windows1251(const QString& text);
