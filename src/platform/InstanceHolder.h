#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How a copy of Taskvane runs: with the user's desktop, or as a service.
enum class ProgramMode {
    Desktop,
    Service,
};

// "desktop" or "service", as the holder record and the admin tool show it.
QString ProgramModeName(ProgramMode mode);

// Who holds the single-instance lock, written into the lock file, so that a
// second start and the admin tool can say which copy runs with which folder.
struct InstanceHolder {
    qint64 processId = 0;
    ProgramMode mode = ProgramMode::Desktop;
    QString programFolder;

    // The process id, the mode and the folder on lines of their own; the
    // folder last and whole, whatever characters it holds.
    QByteArray ToRecord() const;
    // Nothing for a record that is not one (empty, cut short, another format).
    static std::optional<InstanceHolder> FromRecord(const QByteArray& record);

    bool operator==(const InstanceHolder&) const = default;
};
