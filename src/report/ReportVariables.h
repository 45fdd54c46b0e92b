#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// What a variable's value is read as before a report uses it (VariableValues.h).
enum class TVariableType : std::uint8_t { Text, Date, DateTime, Number };

// Named values of a report, found whatever the letter case of the name; a
// later value of a name replaces the earlier one. Names keep their spelling
// and order of first appearance, so a template is written back as it was read.
class TReportVariables {
public:
    struct TEntry {
        QString name;
        QString value;
        TVariableType type = TVariableType::Text;

        friend bool operator==(const TEntry&, const TEntry&) = default;
    };

    // A value; a name seen before keeps its type, a new one is text.
    void Set(const QString& name, const QString& value);
    // A value of the given type, as a template declares it.
    void Declare(const QString& name, const QString& value, TVariableType type);
    // `other`'s values replace those of the same names here, which keep their types.
    void Merge(const TReportVariables& other);
    std::optional<QString> Find(QStringView name) const;
    const QList<TEntry>& Entries() const { return entries_; }

    friend bool operator==(const TReportVariables& a, const TReportVariables& b)
    {
        return a.entries_ == b.entries_;
    }

private:
    TEntry& Entry(const QString& name);

    QList<TEntry> entries_;
    QHash<QString, qsizetype> indexes_; // by case-folded name
};

// The words of the template format: "Text", "Date", "DateTime", "Number".
QString VariableTypeName(TVariableType type);
std::optional<TVariableType> VariableTypeFromName(QStringView name);
