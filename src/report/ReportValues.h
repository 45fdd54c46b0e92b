#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

// Comparing and totalling the values of a report's rows.

// Below zero, zero or above zero as `a` sorts before, with or after `b`:
// numbers as numbers, dates and times as moments, anything else as text.
int CompareValues(const QVariant& a, const QVariant& b, const QLocale& locale);

enum class TAggregateFunction { Sum, Count, Avg, Min, Max };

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
