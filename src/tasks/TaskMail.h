#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// After which runs a task's result is mailed.
enum class MailWhen : std::uint8_t {
    Both,    // every run that ended
    Success, // only runs that succeeded
    Failure, // only runs that did not
};

// Stable names for the configuration, OPC clients and the command line:
// "both", "success", "failure".
QString MailWhenName(MailWhen when);
std::optional<MailWhen> MailWhenFromName(const QString& name);

// Who receives a task's result by e-mail, and in which words. The subject and
// the body are templates: the run fills their placeholders.
struct TaskMail {
    QString recipients = {}; // addresses separated by "," or ";"; none: no mail
    QString subject = {};    // empty: the default subject
    QString body = {};       // empty: the default body
    MailWhen when = MailWhen::Both;

    bool Wanted(bool succeeded) const
    {
        if (recipients.trimmed().isEmpty())
            return false;
        return when == MailWhen::Both || (when == MailWhen::Success) == succeeded;
    }

    bool operator==(const TaskMail&) const = default;
};
