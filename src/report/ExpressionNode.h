#pragma once

#include "Expression.h"

#include <memory>
#include <vector>

struct TExpressionFunction;

enum class TBinaryOperator {
    Add,
    Subtract,
    Multiply,
    Divide,
    IntegerDivide,
    Modulo,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    And,
    Or,
};

// One step of a parsed expression; a tree no higher than the parser allows,
// so that evaluating and destroying it stay within the stack.
struct TExpressionNode {
    enum class Kind { Literal, Name, Negate, Not, Binary, If, Call, Total };

    Kind kind = Kind::Literal;
    QVariant literal;
    QString name;
    TBinaryOperator op = TBinaryOperator::Add;
    const TExpressionFunction* function = nullptr;
    TAggregateFunction total = TAggregateFunction::Sum;
    std::vector<std::unique_ptr<TExpressionNode>> operands;
    int height = 1;
};

std::optional<QVariant> EvaluateNode(const TExpressionNode& node, const TExpressionScope& scope);
