#pragma once

#include <QString>
#include <QStringList>

// The folder of the current user's autostart entries: $XDG_CONFIG_HOME/autostart,
// ~/.config/autostart without that variable.
QString AutostartFolder();

// One entry that starts a program when the current user logs in: the desktop
// entry "<name in lower case>.desktop" of the autostart folder. The name is
// the one a Windows Run value would carry ("TASKVANE").
class TAutostartEntry {
public:
    explicit TAutostartEntry(const QString& name, const QString& folder = AutostartFolder());

    QString FileName() const { return fileName_; }

    // The command the entry runs, program first; empty when there is no
    // entry or it is switched off. Throws std::runtime_error when the entry
    // exists but cannot be read.
    QStringList Command() const;
    // The program of the command, as a full path; empty when it runs nothing.
    QString Program() const { return Command().value(0); }
    // True when the entry exists and runs exactly this command.
    bool Starts(const QStringList& command) const;

    // Creates or replaces the entry so that it runs the command (program
    // first). Throws std::runtime_error when it cannot be stored.
    void Write(const QStringList& command) const;
    // A missing entry is no error. Throws std::runtime_error when it cannot be removed.
    void Remove() const;

private:
    QString fileName_;
};

// The Exec value that runs exactly this command, each argument quoted and
// escaped as desktop entries require.
QString DesktopExecValue(const QStringList& command);
// The arguments of an Exec value, unquoted and unescaped; field codes other
// than "%%" stay as they are.
QStringList DesktopExecArguments(const QString& exec);
