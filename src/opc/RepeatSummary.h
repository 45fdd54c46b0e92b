#pragma once

#include "Clock.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <vector>

// Keeps records that repeat from flooding the log. The first record of a key
// (a kind and a subject: the refusal and the user, say) is written at once;
// its repeats within the window that follows are only counted, and written
// as one summary once the window has ended. Beyond so many keys at once,
// new ones are counted together as others.
class RepeatSummary {
public:
    explicit RepeatSummary(const Clock& clock,
                           std::chrono::seconds window = std::chrono::seconds(60),
                           qsizetype maxKeys = 1000);

    // True when record is to be written now; false when it repeats.
    bool Occurred(const QString& key, const QString& record);

    struct Repeats {
        QString record; // the first record's text; empty for the others
        int count = 0;  // repeats after it
    };
    // The repeats of every window that has ended, once each, in the order they ended.
    std::vector<Repeats> TakeEnded() { return Take(false); }
    // The same, of every window: nothing more is to come (the program ends).
    std::vector<Repeats> TakeAll() { return Take(true); }

private:
    std::vector<Repeats> Take(bool all);

    struct Window {
        QString record;
        SystemTimePoint end;
        int repeats = 0;
    };

    const Clock& clock_;
    const std::chrono::seconds window_;
    const qsizetype maxKeys_;
    QHash<QString, Window> windows_;
    // The repeats of windows that a new first record has replaced.
    std::vector<std::pair<SystemTimePoint, Repeats>> ended_;
    Window others_;
};
