#include "ReportVariables.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<TVariableType, const char16_t*>, 4> TypeNames{{
    {TVariableType::Text, u"Text"},
    {TVariableType::Date, u"Date"},
    {TVariableType::DateTime, u"DateTime"},
    {TVariableType::Number, u"Number"},
}};

} // namespace

TReportVariables::TEntry& TReportVariables::Entry(const QString& name)
{
    const QString key = name.toCaseFolded();
    const auto found = indexes_.constFind(key);
    if (found != indexes_.constEnd())
        return entries_[*found];
    indexes_.insert(key, entries_.size());
    entries_.append({name, QString()});
    return entries_.last();
}

void TReportVariables::Set(const QString& name, const QString& value)
{
    Entry(name).value = value;
}

void TReportVariables::Declare(const QString& name, const QString& value, TVariableType type)
{
    TEntry& entry = Entry(name);
    entry.value = value;
    entry.type = type;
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

QString VariableTypeName(TVariableType type)
{
    for (const auto& [known, name] : TypeNames) {
        if (known == type)
            return QString::fromUtf16(name);
    }
    return {};
}

std::optional<TVariableType> VariableTypeFromName(QStringView name)
{
    for (const auto& [type, known] : TypeNames) {
        if (name == QStringView(known))
            return type;
    }
    return std::nullopt;
}
