#pragma once

#include "DateTime.h"
#include "RunOutcome.h"

#include <QString>
#include <optional>

struct AdminConsole;

struct HistoryFilter {
    std::optional<QString> task;
    std::optional<SystemTimePoint> since;
    std::optional<RunOutcomeKind> outcome;
    bool deliveryFailed = false; // only the runs whose mail was given up
};

// The --outcome that picks the runs whose mail failed.
inline const QString DeliveryFailedOutcome = QStringLiteral("delivery-failed");

// Prints the runs in the history database at `path`, newest first: one a
// line (queued moment, task, outcome, last result, who asked, how its mail
// went, reason, tab separated), or as CSV. Only reads: a damaged file is left for Taskvane to
// move aside. Throws CommandFailure when the file cannot be read.
void HistoryCommand(const QString& path, const HistoryFilter& filter, bool csv,
                    AdminConsole& console);

// "dd.MM.yyyy" (its midnight) or "dd.MM.yyyy hh:mm:ss", local time.
std::optional<SystemTimePoint> ParseSince(const QString& text);
