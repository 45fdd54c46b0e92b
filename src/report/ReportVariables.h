#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Named values of a report, found whatever the letter case of the name; a
// later value of a name replaces the earlier one. Names keep their spelling
// and order of first appearance, so a template is written back as it was read.
class TReportVariables {
public:
    struct TEntry {
        QString name;
        QString value;

        friend bool operator==(const TEntry&, const TEntry&) = default;
    };

    void Set(const QString& name, const QString& value);
    // `other`'s values replace those of the same names here.
    void Merge(const TReportVariables& other);
    std::optional<QString> Find(QStringView name) const;
    const QList<TEntry>& Entries() const { return entries_; }

    friend bool operator==(const TReportVariables& a, const TReportVariables& b)
    {
        return a.entries_ == b.entries_;
    }

private:
    QList<TEntry> entries_;
    QHash<QString, qsizetype> indexes_; // by case-folded name
};
