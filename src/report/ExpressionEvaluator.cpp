#include "ExpressionFunctions.h"
#include "ExpressionNode.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace {

constexpr double MillisecondsPerDay = 86400000.0;

bool IsNull(const QVariant& value)
{
    return value.isNull();
}

bool IsText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool IsMoment(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::QDate || type == QMetaType::QDateTime;
}

bool IsInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QDateTime AsDateTime(const QVariant& moment)
{
    return moment.typeId() == QMetaType::QDate ? moment.toDate().startOfDay() : moment.toDateTime();
}

// A date moved by whole days stays a date; part of a day makes it a moment.
std::optional<QVariant> AddDays(const QVariant& moment, double days)
{
    if (moment.typeId() == QMetaType::QDate && days == std::trunc(days) && std::abs(days) < 1e9)
        return QVariant(moment.toDate().addDays(static_cast<qint64>(days)));
    const double milliseconds = days * MillisecondsPerDay;
    if (std::abs(milliseconds) > 1e15)
        return std::nullopt;
    return QVariant(AsDateTime(moment).addMSecs(std::llround(milliseconds)));
}

QVariant DaysBetween(const QVariant& later, const QVariant& earlier)
{
    if (later.typeId() == QMetaType::QDate && earlier.typeId() == QMetaType::QDate)
        return static_cast<qlonglong>(earlier.toDate().daysTo(later.toDate()));
    return static_cast<double>(AsDateTime(earlier).msecsTo(AsDateTime(later))) / MillisecondsPerDay;
}

std::optional<QVariant> IntegerArithmetic(TBinaryOperator op, qlonglong x, qlonglong y)
{
    qlonglong result = 0;
    bool overflow = false;
    switch (op) {
    case TBinaryOperator::Add:
        overflow = __builtin_add_overflow(x, y, &result);
        break;
    case TBinaryOperator::Subtract:
        overflow = __builtin_sub_overflow(x, y, &result);
        break;
    case TBinaryOperator::Multiply:
        overflow = __builtin_mul_overflow(x, y, &result);
        break;
    default:
        return std::nullopt;
    }
    if (overflow)
        return std::nullopt;
    return QVariant(result);
}

std::optional<qlonglong> WholeNumber(const QVariant& value, double number)
{
    if (IsInteger(value))
        return value.toLongLong();
    constexpr double limit = 9.2e18;
    if (number != std::trunc(number) || std::abs(number) > limit)
        return std::nullopt;
    return static_cast<qlonglong>(number);
}

std::optional<QVariant> Negated(const QVariant& value, const TExpressionScope& scope)
{
    if (IsInteger(value) && value.toLongLong() != std::numeric_limits<qlonglong>::min())
        return QVariant(-value.toLongLong());
    if (const std::optional<double> number = NumberOf(value, scope.Formatter().Locale()))
        return QVariant(-*number);
    return std::nullopt;
}

std::optional<QVariant> Arithmetic(TBinaryOperator op, const QVariant& left, const QVariant& right,
                                   const TExpressionScope& scope)
{
    const QLocale& locale = scope.Formatter().Locale();
    const std::optional<double> x = NumberOf(left, locale);
    const std::optional<double> y = NumberOf(right, locale);
    if (op == TBinaryOperator::Add && (IsText(left) || IsText(right))) {
        // A number written as text, as a variable's value is, still adds up
        // with a number; two texts, or a text that is no number, are joined.
        if ((IsText(left) && IsText(right)) || !x || !y)
            return QVariant(ExpressionText(left, scope) + ExpressionText(right, scope));
    }
    if (IsMoment(left) && IsMoment(right))
        return op == TBinaryOperator::Subtract ? std::optional(DaysBetween(left, right))
                                               : std::nullopt;
    if (IsMoment(left) && y && (op == TBinaryOperator::Add || op == TBinaryOperator::Subtract))
        return AddDays(left, op == TBinaryOperator::Add ? *y : -*y);
    if (IsMoment(right) && x && op == TBinaryOperator::Add)
        return AddDays(right, *x);
    if (!x || !y)
        return std::nullopt;
    switch (op) {
    case TBinaryOperator::Divide:
        if (*y == 0)
            return QVariant();
        return QVariant(*x / *y);
    case TBinaryOperator::IntegerDivide:
    case TBinaryOperator::Modulo: {
        const std::optional<qlonglong> a = WholeNumber(left, *x);
        const std::optional<qlonglong> b = WholeNumber(right, *y);
        if (!a || !b)
            return std::nullopt;
        if (*b == 0)
            return QVariant();
        if (*b == -1) // the one quotient that can overflow
            return op == TBinaryOperator::Modulo ? QVariant(0LL) : *Negated(QVariant(*a), scope);
        return QVariant(op == TBinaryOperator::Modulo ? *a % *b : *a / *b);
    }
    default:
        break;
    }
    if (IsInteger(left) && IsInteger(right)) {
        if (std::optional<QVariant> exact =
                IntegerArithmetic(op, left.toLongLong(), right.toLongLong()))
            return exact;
    }
    switch (op) {
    case TBinaryOperator::Add:
        return QVariant(*x + *y);
    case TBinaryOperator::Subtract:
        return QVariant(*x - *y);
    default:
        return QVariant(*x * *y);
    }
}

bool Compared(TBinaryOperator op, int order)
{
    switch (op) {
    case TBinaryOperator::Equal:
        return order == 0;
    case TBinaryOperator::NotEqual:
        return order != 0;
    case TBinaryOperator::Less:
        return order < 0;
    case TBinaryOperator::LessOrEqual:
        return order <= 0;
    case TBinaryOperator::Greater:
        return order > 0;
    default:
        return order >= 0;
    }
}

enum class TTruth { NotLogical, Null, False, True };

// Null, false or true; NotLogical for nothing and any other value.
TTruth Truth(const std::optional<QVariant>& value)
{
    if (!value)
        return TTruth::NotLogical;
    if (IsNull(*value))
        return TTruth::Null;
    if (value->typeId() != QMetaType::Bool)
        return TTruth::NotLogical;
    return value->toBool() ? TTruth::True : TTruth::False;
}

// And and or as SQL has them: false and anything is false, true or
// anything is true, null otherwise where a side is null.
std::optional<QVariant> Logic(const TExpressionNode& node, const TExpressionScope& scope)
{
    const bool isAnd = node.op == TBinaryOperator::And;
    // The value that decides alone: false for and, true for or.
    const TTruth deciding = isAnd ? TTruth::False : TTruth::True;
    const TTruth left = Truth(EvaluateNode(*node.operands[0], scope));
    if (left == TTruth::NotLogical)
        return std::nullopt;
    if (left == deciding)
        return QVariant(!isAnd);
    const TTruth right = Truth(EvaluateNode(*node.operands[1], scope));
    if (right == TTruth::NotLogical)
        return std::nullopt;
    if (right == deciding)
        return QVariant(!isAnd);
    if (left == TTruth::Null || right == TTruth::Null)
        return QVariant();
    return QVariant(isAnd);
}

} // namespace

std::optional<QVariant> EvaluateNode(const TExpressionNode& node, const TExpressionScope& scope)
{
    using Kind = TExpressionNode::Kind;
    switch (node.kind) {
    case Kind::Literal:
        return node.literal;
    case Kind::Name:
        return scope.Value(node.name);
    case Kind::Total:
        return scope.Total({node.total, node.operands.empty() ? nullptr : node.operands[0].get()});
    case Kind::If: {
        const TTruth condition = Truth(EvaluateNode(*node.operands[0], scope));
        if (condition == TTruth::NotLogical)
            return std::nullopt;
        return EvaluateNode(*node.operands[condition == TTruth::True ? 1 : 2], scope);
    }
    case Kind::Binary:
        if (node.op == TBinaryOperator::And || node.op == TBinaryOperator::Or)
            return Logic(node, scope);
        break;
    default:
        break;
    }
    QVariantList values;
    bool null = false;
    for (const auto& operand : node.operands) {
        std::optional<QVariant> value = EvaluateNode(*operand, scope);
        if (!value)
            return std::nullopt;
        null = null || IsNull(*value);
        values << *value;
    }
    if (null)
        return QVariant();
    switch (node.kind) {
    case Kind::Negate:
        return Negated(values[0], scope);
    case Kind::Not: {
        if (values[0].typeId() != QMetaType::Bool)
            return std::nullopt;
        return QVariant(!values[0].toBool());
    }
    case Kind::Call:
        return node.function->body(values, scope);
    default:
        break;
    }
    switch (node.op) {
    case TBinaryOperator::Equal:
    case TBinaryOperator::NotEqual:
    case TBinaryOperator::Less:
    case TBinaryOperator::LessOrEqual:
    case TBinaryOperator::Greater:
    case TBinaryOperator::GreaterOrEqual:
        return QVariant(
            Compared(node.op, CompareValues(values[0], values[1], scope.Formatter().Locale())));
    default:
        return Arithmetic(node.op, values[0], values[1], scope);
    }
}

std::optional<QVariant> EvaluateTotalArgument(const TTotalCall& total, const TExpressionScope& row)
{
    return total.argument ? EvaluateNode(*total.argument, row) : std::optional(QVariant());
}

std::optional<QVariant> TExpression::Evaluate(const TExpressionScope& scope) const
{
    if (!root_)
        return std::nullopt;
    return EvaluateNode(*root_, scope);
}

bool TExpression::Holds(const TExpressionScope& scope) const
{
    const std::optional<QVariant> value = Evaluate(scope);
    return value && value->typeId() == QMetaType::Bool && value->toBool();
}

std::optional<QString> TExpression::SingleName() const
{
    if (!root_ || root_->kind != TExpressionNode::Kind::Name)
        return std::nullopt;
    return root_->name;
}
