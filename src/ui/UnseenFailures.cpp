/*
 * Collects failed runs as "task: outcome" lines and summarizes them newest first.
 */
#include "UnseenFailures.h"

#include "TfrxResources.h"

void UnseenFailures::Add(const QString& task, const QString& outcome)
{
    failures_ << QStringLiteral("%1: %2").arg(task, outcome);
}

QString UnseenFailures::Summary() const
{
    if (failures_.isEmpty())
        return {};
    QStringList lines{
        Localize(QStringLiteral("qr1271"), QStringLiteral("Неудачных запусков с последнего "
                                                          "просмотра: %1"))
            .arg(failures_.size())};
    // The count line comes first, so the loop stops after five failures; for example, seven
    // failures list the 7th down to the 3rd, then "и ещё 2".
    for (qsizetype i = failures_.size() - 1; i >= 0 && lines.size() <= ListedAtMost; --i)
        lines << failures_[i];
    if (const qsizetype unlisted = failures_.size() - ListedAtMost; unlisted > 0)
        lines << Localize(QStringLiteral("qr1272"), QStringLiteral("и ещё %1")).arg(unlisted);
    return lines.join(u'\n');
}
