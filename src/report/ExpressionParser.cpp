#include "ExpressionFunctions.h"
#include "ExpressionNode.h"
#include "ReportError.h"

#include <algorithm>

namespace {

// Far beyond any formula a report needs, near enough that parsing,
// evaluating and freeing a hostile one stay well within the stack.
constexpr int DeepestNesting = 64;

enum class TTokenKind { End, Number, Text, Name, Word, Symbol };

struct TToken {
    TTokenKind kind = TTokenKind::End;
    QString text; // a name or text without its quotes, a word in lower case, a symbol
    qsizetype at = 0;
};

bool StartsName(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool ContinuesName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

std::optional<TAggregateFunction> TotalNamed(QStringView name)
{
    static const std::pair<QStringView, TAggregateFunction> totals[] = {
        {u"SUM", TAggregateFunction::Sum},
        {u"COUNT", TAggregateFunction::Count},
        {u"AVG", TAggregateFunction::Avg},
        {u"MIN", TAggregateFunction::Min},
        {u"MAX", TAggregateFunction::Max}};
    for (const auto& [word, function] : totals) {
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return function;
    }
    return std::nullopt;
}

class TParser {
public:
    explicit TParser(QStringView text) : text_(text) { Advance(); }

    std::unique_ptr<TExpressionNode> ParseWhole()
    {
        if (token_.kind == TTokenKind::End)
            throw ReportError(QStringLiteral("the expression is empty"));
        std::unique_ptr<TExpressionNode> root = ParseOr(0);
        if (token_.kind != TTokenKind::End)
            Fail(QStringLiteral("%1 follows a complete expression").arg(Shown(token_)));
        return root;
    }

private:
    using TNode = std::unique_ptr<TExpressionNode>;

    [[noreturn]] void Fail(const QString& what) const
    {
        throw ReportError(
            QStringLiteral("%1 at character %2 of \"%3\"").arg(what).arg(token_.at + 1).arg(text_));
    }

    static QString Shown(const TToken& token)
    {
        switch (token.kind) {
        case TTokenKind::End:
            return QStringLiteral("the end");
        case TTokenKind::Text:
            return QStringLiteral("a text");
        default:
            return QStringLiteral("\"%1\"").arg(token.text);
        }
    }

    bool IsSymbol(QStringView symbol) const
    {
        return token_.kind == TTokenKind::Symbol && token_.text == symbol;
    }

    bool IsWord(QStringView word) const
    {
        return token_.kind == TTokenKind::Word && token_.text == word;
    }

    void Expect(QStringView symbol)
    {
        if (!IsSymbol(symbol))
            Fail(QStringLiteral("\"%1\" expected, %2 found").arg(symbol, Shown(token_)));
        Advance();
    }

    // Quoted names and texts double their quote to hold it.
    QString Quoted(QChar quote)
    {
        QString text;
        ++pos_;
        while (pos_ < text_.size()) {
            if (text_[pos_] == quote) {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                    text += quote;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return text;
            }
            text += text_[pos_++];
        }
        Fail(QStringLiteral("the quote %1 is never closed").arg(quote));
    }

    void Advance()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
        token_ = {TTokenKind::End, {}, pos_};
        if (pos_ == text_.size())
            return;
        const QChar c = text_[pos_];
        if (c.isDigit() && c.unicode() < 128) {
            qsizetype end = pos_;
            const auto digits = [&] {
                while (end < text_.size() && text_[end].isDigit() && text_[end].unicode() < 128)
                    ++end;
            };
            digits();
            if (end + 1 < text_.size() && text_[end] == u'.' && text_[end + 1].isDigit()) {
                ++end;
                digits();
            }
            if (end < text_.size() && (text_[end] == u'e' || text_[end] == u'E')) {
                qsizetype exponent = end + 1;
                if (exponent < text_.size() && (text_[exponent] == u'+' || text_[exponent] == u'-'))
                    ++exponent;
                if (exponent < text_.size() && text_[exponent].isDigit()) {
                    end = exponent;
                    digits();
                }
            }
            token_ = {TTokenKind::Number, text_.sliced(pos_, end - pos_).toString(), pos_};
            pos_ = end;
        } else if (c == u'\'') {
            token_.kind = TTokenKind::Text;
            token_.text = Quoted(c);
        } else if (c == u'"') {
            token_.kind = TTokenKind::Name;
            token_.text = Quoted(c);
        } else if (StartsName(c)) {
            qsizetype end = pos_ + 1;
            while (end < text_.size() && ContinuesName(text_[end]))
                ++end;
            const QString name = text_.sliced(pos_, end - pos_).toString();
            static const QStringView words[] = {u"and", u"or",   u"not",  u"div",
                                                u"mod", u"true", u"false"};
            const QString lower = name.toLower();
            const bool word =
                std::find(std::begin(words), std::end(words), lower) != std::end(words);
            token_ = {word ? TTokenKind::Word : TTokenKind::Name, word ? lower : name, pos_};
            pos_ = end;
        } else {
            static const QStringView pairs[] = {u"<>", u"<=", u">=", u"!="};
            for (const QStringView pair : pairs) {
                if (text_.sliced(pos_).startsWith(pair)) {
                    token_ = {TTokenKind::Symbol, (pair == u"!=" ? u"<>" : pair).toString(), pos_};
                    pos_ += 2;
                    return;
                }
            }
            if (!QStringView(u"+-*/=<>(),").contains(c))
                Fail(QStringLiteral("\"%1\" has no meaning").arg(c));
            token_ = {TTokenKind::Symbol, QString(c), pos_};
            ++pos_;
        }
    }

    TNode Make(TExpressionNode::Kind kind, std::vector<TNode> operands = {})
    {
        auto node = std::make_unique<TExpressionNode>();
        node->kind = kind;
        for (const TNode& operand : operands)
            node->height = std::max(node->height, operand->height + 1);
        if (node->height > DeepestNesting)
            Fail(QStringLiteral("the expression nests more than %1 deep").arg(DeepestNesting));
        node->operands = std::move(operands);
        return node;
    }

    TNode Binary(TBinaryOperator op, TNode left, TNode right)
    {
        std::vector<TNode> operands;
        operands.push_back(std::move(left));
        operands.push_back(std::move(right));
        TNode node = Make(TExpressionNode::Kind::Binary, std::move(operands));
        node->op = op;
        return node;
    }

    void Enter(int depth) const
    {
        if (depth > DeepestNesting)
            Fail(QStringLiteral("the expression nests more than %1 deep").arg(DeepestNesting));
    }

    TNode ParseOr(int depth)
    {
        Enter(depth);
        TNode left = ParseAnd(depth);
        while (IsWord(u"or")) {
            Advance();
            left = Binary(TBinaryOperator::Or, std::move(left), ParseAnd(depth));
        }
        return left;
    }

    TNode ParseAnd(int depth)
    {
        TNode left = ParseNot(depth);
        while (IsWord(u"and")) {
            Advance();
            left = Binary(TBinaryOperator::And, std::move(left), ParseNot(depth));
        }
        return left;
    }

    TNode ParseNot(int depth)
    {
        if (!IsWord(u"not"))
            return ParseComparison(depth);
        Advance();
        Enter(depth + 1);
        std::vector<TNode> operand;
        operand.push_back(ParseNot(depth + 1));
        return Make(TExpressionNode::Kind::Not, std::move(operand));
    }

    TNode ParseComparison(int depth)
    {
        static const std::pair<QStringView, TBinaryOperator> comparisons[] = {
            {u"=", TBinaryOperator::Equal},   {u"<>", TBinaryOperator::NotEqual},
            {u"<", TBinaryOperator::Less},    {u"<=", TBinaryOperator::LessOrEqual},
            {u">", TBinaryOperator::Greater}, {u">=", TBinaryOperator::GreaterOrEqual}};
        TNode left = ParseSum(depth);
        for (;;) {
            const auto found = std::find_if(std::begin(comparisons), std::end(comparisons),
                                            [&](const auto& c) { return IsSymbol(c.first); });
            if (found == std::end(comparisons))
                return left;
            Advance();
            left = Binary(found->second, std::move(left), ParseSum(depth));
        }
    }

    TNode ParseSum(int depth)
    {
        TNode left = ParseProduct(depth);
        while (IsSymbol(u"+") || IsSymbol(u"-")) {
            const TBinaryOperator op =
                IsSymbol(u"+") ? TBinaryOperator::Add : TBinaryOperator::Subtract;
            Advance();
            left = Binary(op, std::move(left), ParseProduct(depth));
        }
        return left;
    }

    TNode ParseProduct(int depth)
    {
        TNode left = ParseSign(depth);
        for (;;) {
            TBinaryOperator op;
            if (IsSymbol(u"*"))
                op = TBinaryOperator::Multiply;
            else if (IsSymbol(u"/"))
                op = TBinaryOperator::Divide;
            else if (IsWord(u"div"))
                op = TBinaryOperator::IntegerDivide;
            else if (IsWord(u"mod"))
                op = TBinaryOperator::Modulo;
            else
                return left;
            Advance();
            left = Binary(op, std::move(left), ParseSign(depth));
        }
    }

    TNode ParseSign(int depth)
    {
        if (!IsSymbol(u"-") && !IsSymbol(u"+"))
            return ParsePrimary(depth);
        const bool negate = IsSymbol(u"-");
        Advance();
        Enter(depth + 1);
        TNode operand = ParseSign(depth + 1);
        if (!negate)
            return operand;
        std::vector<TNode> operands;
        operands.push_back(std::move(operand));
        return Make(TExpressionNode::Kind::Negate, std::move(operands));
    }

    TNode Literal(QVariant value)
    {
        TNode node = Make(TExpressionNode::Kind::Literal);
        node->literal = std::move(value);
        Advance();
        return node;
    }

    TNode ParsePrimary(int depth)
    {
        switch (token_.kind) {
        case TTokenKind::Number: {
            bool whole = false;
            const qlonglong integer = token_.text.toLongLong(&whole);
            return Literal(whole ? QVariant(integer) : QVariant(token_.text.toDouble()));
        }
        case TTokenKind::Text:
            return Literal(token_.text);
        case TTokenKind::Word:
            if (IsWord(u"true") || IsWord(u"false"))
                return Literal(IsWord(u"true"));
            break;
        case TTokenKind::Name: {
            const TToken name = token_;
            const bool quoted = text_[name.at] == u'"';
            Advance();
            if (!quoted && IsSymbol(u"("))
                return ParseCall(name, depth + 1);
            TNode node = Make(TExpressionNode::Kind::Name);
            node->name = name.text;
            return node;
        }
        case TTokenKind::Symbol:
            if (IsSymbol(u"(")) {
                Advance();
                TNode inner = ParseOr(depth + 1);
                Expect(u")");
                return inner;
            }
            break;
        case TTokenKind::End:
            break;
        }
        Fail(QStringLiteral("a value expected, %1 found").arg(Shown(token_)));
    }

    std::vector<TNode> ParseArguments(int depth)
    {
        Expect(u"(");
        std::vector<TNode> arguments;
        if (IsSymbol(u")")) {
            Advance();
            return arguments;
        }
        for (;;) {
            arguments.push_back(ParseOr(depth));
            if (IsSymbol(u")"))
                break;
            Expect(u",");
        }
        Advance();
        return arguments;
    }

    TNode ParseCall(const TToken& name, int depth)
    {
        const auto checkCount = [&](qsizetype count, int fewest, int most) {
            if (count < fewest || count > most)
                Fail(fewest == most ? QStringLiteral("%1 takes %2 arguments, not %3")
                                          .arg(name.text)
                                          .arg(fewest)
                                          .arg(count)
                                    : QStringLiteral("%1 takes %2 to %3 arguments, not %4")
                                          .arg(name.text)
                                          .arg(fewest)
                                          .arg(most)
                                          .arg(count));
        };
        if (const std::optional<TAggregateFunction> total = TotalNamed(name.text)) {
            if (insideTotal_)
                Fail(QStringLiteral("a total cannot hold another total"));
            insideTotal_ = true;
            std::vector<TNode> arguments = ParseArguments(depth);
            insideTotal_ = false;
            checkCount(static_cast<qsizetype>(arguments.size()),
                       *total == TAggregateFunction::Count ? 0 : 1, 1);
            TNode node = Make(TExpressionNode::Kind::Total, std::move(arguments));
            node->total = *total;
            return node;
        }
        if (name.text.compare(u"IIF", Qt::CaseInsensitive) == 0) {
            std::vector<TNode> arguments = ParseArguments(depth);
            checkCount(static_cast<qsizetype>(arguments.size()), 3, 3);
            return Make(TExpressionNode::Kind::If, std::move(arguments));
        }
        const TExpressionFunction* function = FindExpressionFunction(name.text);
        if (!function)
            Fail(QStringLiteral("there is no function \"%1\"").arg(name.text));
        std::vector<TNode> arguments = ParseArguments(depth);
        checkCount(static_cast<qsizetype>(arguments.size()), function->fewestArguments,
                   function->mostArguments);
        TNode node = Make(TExpressionNode::Kind::Call, std::move(arguments));
        node->function = function;
        return node;
    }

    QStringView text_;
    qsizetype pos_ = 0;
    TToken token_;
    bool insideTotal_ = false;
};

} // namespace

TExpression TExpression::Parse(QStringView text)
{
    TExpression expression;
    expression.root_ = TParser(text).ParseWhole();
    expression.text_ = text.toString();
    return expression;
}

TExpression ParseCondition(QStringView text)
{
    try {
        return TExpression::Parse(text);
    } catch (const ReportError& error) {
        throw ReportError(
            QStringLiteral("\"%1\" is no condition like \"Fact < Plan\" or \"Fact >= 100\": %2")
                .arg(text, error.Message()));
    }
}
