#include "ReportVariables.h"

void TReportVariables::Set(const QString& name, const QString& value)
{
    values_.insert(name.toCaseFolded(), value);
}

void TReportVariables::Merge(const TReportVariables& other)
{
    values_.insert(other.values_);
}

std::optional<QString> TReportVariables::Find(QStringView name) const
{
    const auto found = values_.constFind(name.toString().toCaseFolded());
    return found == values_.constEnd() ? std::nullopt : std::optional<QString>(*found);
}
