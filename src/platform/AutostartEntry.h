#pragma once

#include <QString>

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

    // The program the entry starts, as a full path; empty when there is no
    // entry, it is switched off or it starts nothing. Throws std::runtime_error
    // when the entry exists but cannot be read.
    QString Program() const;
    // True when the entry exists and starts exactly this executable.
    bool Starts(const QString& executable) const;

    // Creates or replaces the entry so that it starts the executable, without
    // arguments. Throws std::runtime_error when it cannot be stored.
    void Write(const QString& executable) const;
    // A missing entry is no error. Throws std::runtime_error when it cannot be removed.
    void Remove() const;

private:
    QString fileName_;
};

// The Exec value that starts exactly this program, quoted and escaped as
// desktop entries require.
QString DesktopExecValue(const QString& program);
// The program an Exec value starts: its first argument, unquoted and unescaped.
QString ProgramOfDesktopExec(const QString& exec);
