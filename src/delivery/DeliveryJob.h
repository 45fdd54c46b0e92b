#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class ShiftTable;
class TLaunchTask;
struct RunRecord;

// What a finished run asks to mail, taken from the task on the main thread
// when the run ends: the worker composes and sends it later.
struct DeliveryJob {
    qint64 run = 0;
    QString task = {};
    QString recipients = {}; // as the task holds them; checked when composed
    QString subject = {};
    QString body = {};
    QStringList files = {}; // the reports to attach

    bool operator==(const DeliveryJob&) const = default;
};

// The job of a run whose task wants it mailed, with the subject and body
// filled in; nothing when the task mails nobody after such a run. A
// successful run attaches the files it wrote; a failed one attaches nothing
// (a file of an earlier run would mislead) and its body ends with the reason.
std::optional<DeliveryJob> MakeDeliveryJob(const TLaunchTask& task, const RunRecord& run,
                                           const ShiftTable& shifts);

// The text with the run's placeholders filled as in the task's parameters
// (the run's start), and "{outcome}": the run's result in words. A text
// whose placeholders cannot be filled is kept as written, with why after it.
QString FillMailText(const QString& text, const TLaunchTask& task, const RunRecord& run,
                     const ShiftTable& shifts);
