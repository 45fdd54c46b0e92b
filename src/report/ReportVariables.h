#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

// Named values of a report, found whatever the letter case of the name; a
// later value of a name replaces the earlier one.
class TReportVariables {
public:
    void Set(const QString& name, const QString& value);
    // `other`'s values replace those of the same names here.
    void Merge(const TReportVariables& other);
    std::optional<QString> Find(QStringView name) const;

private:
    QHash<QString, QString> values_; // by case-folded name
};
