#include "ReportValues.h"

#include "ValueFormat.h"

#include <QDateTime>

namespace {

QDateTime AsDateTime(const QVariant& moment)
{
    if (moment.typeId() == QMetaType::QDate)
        return moment.toDate().startOfDay();
    if (moment.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1, 1, 1), moment.toTime());
    return moment.toDateTime();
}

template <typename T> int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareValues(const QVariant& a, const QVariant& b, const QLocale& locale)
{
    const std::optional<double> x = NumberOf(a, locale);
    const std::optional<double> y = NumberOf(b, locale);
    if (x && y)
        return Order(*x, *y);
    const QVariant p = MomentOf(a);
    const QVariant q = MomentOf(b);
    if (p.isValid() && q.isValid())
        return Order(AsDateTime(p), AsDateTime(q));
    return QString::compare(a.toString(), b.toString());
}

TAggregator::TAggregator(TAggregateFunction function, const QLocale& locale)
    : function_(function), locale_(locale)
{}

void TAggregator::Add(const QVariant& value)
{
    if (value.isNull())
        return;
    ++count_;
    switch (function_) {
    case TAggregateFunction::Sum:
    case TAggregateFunction::Avg:
        if (const std::optional<double> number = NumberOf(value, locale_)) {
            sum_ += *number;
            ++numbers_;
        }
        break;
    case TAggregateFunction::Min:
    case TAggregateFunction::Max: {
        const int order = extreme_.isValid() ? CompareValues(value, extreme_, locale_) : 0;
        if (!extreme_.isValid() || (function_ == TAggregateFunction::Min ? order < 0 : order > 0))
            extreme_ = value;
        break;
    }
    case TAggregateFunction::Count:
        break;
    }
}

QVariant TAggregator::Result() const
{
    switch (function_) {
    case TAggregateFunction::Sum:
        return sum_;
    case TAggregateFunction::Count:
        return static_cast<qlonglong>(count_ + rows_);
    case TAggregateFunction::Avg:
        return numbers_ > 0 ? QVariant(sum_ / static_cast<double>(numbers_)) : QVariant();
    case TAggregateFunction::Min:
    case TAggregateFunction::Max:
        return extreme_;
    }
    return {};
}
