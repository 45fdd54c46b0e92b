#pragma once

#include <QString>

// What the main window's commands depend on.
struct WindowState {
    bool editLocked = true;
    bool planning = false;
    bool opcClientConnected = false;
};

// Whether a command of the main window can be used now and, when it cannot,
// the words that tell the user what to do first (its tooltip says them).
struct CommandAvailability {
    bool enabled = true;
    QString why = {}; // empty while enabled

    bool operator==(const CommandAvailability&) const = default;
};

// command: the object name of the main window's action ("AddToolButton").
CommandAvailability AvailabilityOf(const QString& command, const WindowState& state);
