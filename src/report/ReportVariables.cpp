#include "ReportVariables.h"

void TReportVariables::Set(const QString& name, const QString& value)
{
    const QString key = name.toCaseFolded();
    const auto found = indexes_.constFind(key);
    if (found != indexes_.constEnd()) {
        entries_[*found].value = value;
        return;
    }
    indexes_.insert(key, entries_.size());
    entries_.append({name, value});
}

void TReportVariables::Merge(const TReportVariables& other)
{
    for (const TEntry& entry : other.entries_)
        Set(entry.name, entry.value);
}

std::optional<QString> TReportVariables::Find(QStringView name) const
{
    const auto found = indexes_.constFind(name.toString().toCaseFolded());
    return found == indexes_.constEnd() ? std::nullopt
                                        : std::optional<QString>(entries_[*found].value);
}
