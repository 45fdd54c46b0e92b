#include "Placeholders.h"

#include "ReportError.h"

namespace {

// Where `text` from `from` on reaches `stop` outside quoted texts and
// names; -1 where an unquoted "[" or the end comes first.
qsizetype FindUnquoted(QStringView text, qsizetype from, QChar stop)
{
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == stop) {
            return i;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'[') {
            return -1;
        }
    }
    return -1;
}

// The "]" that closes the placeholder opened at `open`: the first one
// outside quotes or, for a text whose quotes do not pair up (a name such
// as "O'Neil"), simply the first one; -1 when there is none before the
// next "[".
qsizetype FindClose(QStringView text, qsizetype open)
{
    if (const qsizetype close = FindUnquoted(text, open + 1, u']'); close >= 0)
        return close;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u']')
            return i;
        if (text[i] == u'[')
            return -1;
    }
    return -1;
}

} // namespace

TPlaceholderText::TPlaceholderText(QStringView text)
{
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            pieces_.push_back({std::move(literal), -1});
        literal.clear();
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) {
            literal += text.sliced(pos);
            break;
        }
        literal += text.sliced(pos, open - pos);
        if (open + 1 < text.size() && text[open + 1] == u'[') {
            literal += u'[';
            pos = open + 2;
            continue;
        }
        const qsizetype close = FindClose(text, open);
        if (close < 0) {
            literal += u'[';
            pos = open + 1;
            continue;
        }
        const QStringView inside = text.sliced(open + 1, close - open - 1);
        qsizetype colon = FindUnquoted(inside, 0, u':');
        if (colon < 0)
            colon = inside.indexOf(u':');
        TPlaceholder placeholder;
        placeholder.written = text.sliced(open, close - open + 1).toString();
        placeholder.source = (colon < 0 ? inside : inside.left(colon)).toString();
        if (colon >= 0)
            placeholder.format = inside.sliced(colon + 1).toString();
        try {
            placeholder.expression = TExpression::Parse(placeholder.source);
        } catch (const ReportError& error) {
            placeholder.error = error.Message();
        }
        flush();
        pieces_.push_back({{}, static_cast<qsizetype>(placeholders_.size())});
        placeholders_.push_back(std::move(placeholder));
        pos = close + 1;
    }
    flush();
}

std::optional<QVariant> TPlaceholderText::Value(const TPlaceholder& placeholder,
                                                const TExpressionScope& scope) const
{
    const bool plainName =
        placeholder.expression && placeholder.expression->SingleName() == placeholder.source;
    if (!plainName) {
        if (std::optional<QVariant> value = scope.Value(placeholder.source))
            return value;
    }
    if (!placeholder.expression)
        return std::nullopt;
    return placeholder.expression->Evaluate(scope);
}

QString TPlaceholderText::Expand(const TExpressionScope& scope, bool hideZeros) const
{
    QString result;
    for (const TPiece& piece : pieces_) {
        if (piece.placeholder < 0) {
            result += piece.text;
            continue;
        }
        const TPlaceholder& placeholder = placeholders_[static_cast<size_t>(piece.placeholder)];
        const std::optional<QVariant> value = Value(placeholder, scope);
        if (!value)
            result += placeholder.written;
        else if (!(hideZeros && NumberOf(*value, scope.Formatter().Locale()) == 0.0))
            result += scope.Formatter().Format(*value, placeholder.format);
    }
    return result;
}
