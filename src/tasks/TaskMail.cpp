/*
 * Maps MailWhen values to their stable names and back.
 */
#include "TaskMail.h"

QString MailWhenName(MailWhen when)
{
    switch (when) {
    case MailWhen::Both:
        return QStringLiteral("both");
    case MailWhen::Success:
        return QStringLiteral("success");
    case MailWhen::Failure:
        return QStringLiteral("failure");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

std::optional<MailWhen> MailWhenFromName(const QString& name)
{
    for (const MailWhen when : {MailWhen::Both, MailWhen::Success, MailWhen::Failure}) {
        // The name is trimmed and compared without case, so " Success " reads. An unknown name
        // gives nullopt.
        if (name.trimmed().compare(MailWhenName(when), Qt::CaseInsensitive) == 0)
            return when;
    }
    return std::nullopt;
}
