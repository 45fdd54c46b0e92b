#pragma once

#include <QString>
#include <QStringList>
#include <optional>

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
// filled in; nothing when the task mails nobody after such a run. A failed
// run attaches nothing (a file of an earlier run would mislead) and its
// body ends with the reason.
std::optional<DeliveryJob> MakeDeliveryJob(const TLaunchTask& task, const RunRecord& run);

// The text with "{outcome}" and "{task}" filled in for the run.
QString FillMailText(const QString& text, const TLaunchTask& task, const RunRecord& run);
