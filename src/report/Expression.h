#pragma once

#include "ReportValues.h"
#include "ValueFormat.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <optional>

struct TExpressionNode;

// A total in an expression, "SUM(Qty * Price)": its rows are the scope's to
// choose, each row's value is its argument's there.
struct TTotalCall {
    TAggregateFunction function;
    const TExpressionNode* argument; // nullptr only for COUNT(): every row
};

// Where an expression finds what its names and totals stand for. A value is
// null (an invalid or null QVariant) where the data has none; nothing means
// the name is unknown here or the total cannot be computed.
class TExpressionScope {
public:
    virtual ~TExpressionScope() = default;
    virtual std::optional<QVariant> Value(QStringView name) const = 0;
    virtual std::optional<QVariant> Total(const TTotalCall& total) const = 0;
    // Turns values into text where an expression joins or converts them.
    virtual const TValueFormatter& Formatter() const = 0;
};

// A total's argument for one of its rows, which `row` shows.
std::optional<QVariant> EvaluateTotalArgument(const TTotalCall& total, const TExpressionScope& row);

// A formula of a report text or condition, parsed once and evaluated for
// every row: "Qty * Price", "IIF(Fact < Plan, 'short', 'ok')", "SUM(Qty)".
// Values are numbers, texts, dates and times, booleans or null; null goes
// through operators and functions as in SQL and division by zero gives null.
class TExpression {
public:
    // Throws ReportError naming what does not parse: a syntax error, an
    // unknown function, a wrong number of arguments or nesting too deep.
    static TExpression Parse(QStringView text);

    const QString& Text() const { return text_; }
    // The name when the expression is nothing but one name.
    std::optional<QString> SingleName() const;

    // Nothing when a name is unknown or a value has the wrong type for what
    // is done with it; the caller shows the expression as written then.
    std::optional<QVariant> Evaluate(const TExpressionScope& scope) const;
    // Whether a condition holds: only where the value is true, so never
    // where it is null or cannot be computed.
    bool Holds(const TExpressionScope& scope) const;

    friend bool operator==(const TExpression& a, const TExpression& b)
    {
        return a.text_ == b.text_;
    }

private:
    QString text_;
    std::shared_ptr<const TExpressionNode> root_;
};

// The condition of a conditional text: an expression, "Fact < Plan" or any
// other. Throws ReportError saying the text is no condition, and why.
TExpression ParseCondition(QStringView text);
