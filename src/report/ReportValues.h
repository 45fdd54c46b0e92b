#pragma once

#include "ReportTemplate.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>

// Comparing, totalling and testing the values of a report's rows.

// Below zero, zero or above zero as `a` sorts before, with or after `b`:
// numbers as numbers, dates and times as moments, anything else as text.
int CompareValues(const QVariant& a, const QVariant& b, const QLocale& locale);

enum class TAggregateFunction { Sum, Count, Avg, Min, Max };

struct TAggregateCall {
    TAggregateFunction function;
    QString field; // empty only for COUNT(): every row
};

// "SUM(Field)", "COUNT()", "avg(Field)" ...; nothing for any other name.
std::optional<TAggregateCall> ParseAggregate(QStringView name);

// Totals the values a function is given. NULLs are left out, as SQL does:
// SUM and COUNT of nothing are 0, AVG, MIN and MAX of nothing are null;
// SUM and AVG leave out values that are no numbers.
class TAggregator {
public:
    TAggregator(TAggregateFunction function, const QLocale& locale);

    void AddRow() { ++rows_; }
    void Add(const QVariant& value);
    QVariant Result() const;

private:
    TAggregateFunction function_;
    const QLocale& locale_;
    qsizetype rows_ = 0;
    qsizetype count_ = 0;
    double sum_ = 0;
    qsizetype numbers_ = 0;
    QVariant extreme_;
};

// Reads "Fact < Plan", "State = 'stop'", "Fact >= 1000" (also "<>", "!=").
// Throws ReportError for any other text.
TCondition ParseCondition(const QString& text);

// The value of a name where the condition is tested; nothing when unknown.
using TValueLookup = std::function<std::optional<QVariant>(QStringView name)>;

// False when a side is unknown or null, as in SQL.
bool ConditionHolds(const TCondition& condition, const TValueLookup& lookup, const QLocale& locale);
