#pragma once

#include "Expression.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// A report text with its placeholders parsed once, filled in for every row.
//
// A placeholder is "[expression]" or "[expression:format]". Its value is
// that of the name written between the brackets where the scope knows one
// (so a name with spaces works as it always did), else the expression's.
// A placeholder that does not parse or cannot be computed stays in the text
// as written, where the reader sees what is missing; "[[" stands for "[".
// Values are filled in once, so a value that looks like a placeholder stays
// as it is.
class TPlaceholderText {
public:
    struct TPlaceholder {
        QString written; // with its brackets, as the text has it
        QString source;  // between the brackets, before the format
        QString format;
        std::optional<TExpression> expression; // nothing: `source` does not parse
        QString error;                         // why it does not
    };

    explicit TPlaceholderText(QStringView text);

    // hideZeros: a value that is numerically zero is printed empty.
    QString Expand(const TExpressionScope& scope, bool hideZeros = false) const;

    const std::vector<TPlaceholder>& Placeholders() const { return placeholders_; }

private:
    struct TPiece {
        QString text;          // as written, when not a placeholder
        qsizetype placeholder; // index into placeholders_, or -1
    };

    std::optional<QVariant> Value(const TPlaceholder& placeholder,
                                  const TExpressionScope& scope) const;

    std::vector<TPiece> pieces_;
    std::vector<TPlaceholder> placeholders_;
};
