#include "ReportValues.h"

#include "ReportError.h"
#include "ValueFormat.h"

#include <QDateTime>
#include <QRegularExpression>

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

std::optional<TAggregateCall> ParseAggregate(QStringView name)
{
    static const QRegularExpression call(
        QStringLiteral("^\\s*(SUM|COUNT|AVG|MIN|MAX)\\s*\\(\\s*(\\w*)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = call.match(name.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QString function = match.captured(1).toUpper();
    const QString field = match.captured(2);
    if (field.isEmpty() && function != u"COUNT")
        return std::nullopt;
    const TAggregateFunction kind = function == u"SUM"     ? TAggregateFunction::Sum
                                    : function == u"COUNT" ? TAggregateFunction::Count
                                    : function == u"AVG"   ? TAggregateFunction::Avg
                                    : function == u"MIN"   ? TAggregateFunction::Min
                                                           : TAggregateFunction::Max;
    return TAggregateCall{kind, field};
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

TCondition ParseCondition(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\w+)\\s*(<=|>=|<>|!=|=|<|>)\\s*(.+?)\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw ReportError(
            QStringLiteral("\"%1\" is no condition like \"Fact < Plan\" or \"Fact >= 100\"")
                .arg(text));
    TCondition condition;
    condition.left = match.captured(1);
    const QString op = match.captured(2);
    condition.op = op == u"="                   ? TCondition::Operator::Equal
                   : op == u"<>" || op == u"!=" ? TCondition::Operator::NotEqual
                   : op == u"<"                 ? TCondition::Operator::Less
                   : op == u"<="                ? TCondition::Operator::LessOrEqual
                   : op == u">"                 ? TCondition::Operator::Greater
                                                : TCondition::Operator::GreaterOrEqual;
    const QString right = match.captured(3);
    bool number = false;
    right.toDouble(&number);
    if (right.size() >= 2 && right.startsWith(u'\'') && right.endsWith(u'\'')) {
        condition.right = right.sliced(1, right.size() - 2);
    } else if (number) {
        condition.right = right;
    } else if (QRegularExpression(QStringLiteral("^\\w+$"),
                                  QRegularExpression::UseUnicodePropertiesOption)
                   .match(right)
                   .hasMatch()) {
        condition.right = right;
        condition.rightIsName = true;
    } else {
        throw ReportError(QStringLiteral("\"%1\" in the condition \"%2\" is no name, number or "
                                         "quoted text")
                              .arg(right, text));
    }
    return condition;
}

bool ConditionHolds(const TCondition& condition, const TValueLookup& lookup, const QLocale& locale)
{
    const std::optional<QVariant> left = lookup(condition.left);
    const std::optional<QVariant> right =
        condition.rightIsName ? lookup(condition.right) : QVariant(condition.right);
    if (!left || !right || left->isNull() || right->isNull())
        return false;
    const int order = CompareValues(*left, *right, locale);
    switch (condition.op) {
    case TCondition::Operator::Equal:
        return order == 0;
    case TCondition::Operator::NotEqual:
        return order != 0;
    case TCondition::Operator::Less:
        return order < 0;
    case TCondition::Operator::LessOrEqual:
        return order <= 0;
    case TCondition::Operator::Greater:
        return order > 0;
    case TCondition::Operator::GreaterOrEqual:
        return order >= 0;
    }
    return false;
}
