#pragma once

#include "ReportVariables.h"

#include <QHash>
#include <QLocale>
#include <QVariant>
#include <optional>

// A report's variables as the values its texts and queries use: a Date a
// QDate, a DateTime a QDateTime (local time), a Number a qlonglong when whole
// and a double otherwise, a Text the text. A typed value is read in ISO form
// (2026-12-13, 2026-12-13 08:00, 1234.5), in the regional form of `locale`
// (13.12.2026, 13.12.2026 08:00, 1 234,5 for ru_RU) or as dd.MM.yyyy
// [HH:mm[:ss]], Taskvane's own; a DateTime may be a date alone (its
// midnight). An empty value is a null of its type (SQL NULL).
class TVariableValues {
public:
    // Throws DataError naming the variable, its value and the forms it may take.
    TVariableValues(const TReportVariables& variables, const QLocale& locale);

    std::optional<QVariant> Find(QStringView name) const;

private:
    QHash<QString, QVariant> values_; // by case-folded name
};

// One value read as `type`; nothing when it cannot be.
std::optional<QVariant> ReadVariableValue(const QString& text, TVariableType type,
                                          const QLocale& locale);
