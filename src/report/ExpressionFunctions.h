#pragma once

#include "Expression.h"

#include <QStringView>
#include <QVariantList>

// A function an expression may call with values that are none of them null
// (a null argument makes the call's value null before it is called).
struct TExpressionFunction {
    using TBody = std::optional<QVariant> (*)(const QVariantList& arguments,
                                              const TExpressionScope& scope);

    QStringView name;
    int fewestArguments;
    int mostArguments;
    TBody body;
};

// Whatever the letter case of `name`; nullptr for a function there is not.
const TExpressionFunction* FindExpressionFunction(QStringView name);

// How a value reads where an expression wants text: texts as they are,
// anything else as a report prints it.
QString ExpressionText(const QVariant& value, const TExpressionScope& scope);
