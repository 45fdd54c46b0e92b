#include "Fr3Expression.h"

#include "Expression.h"
#include "Fr3Formats.h"
#include "ReportError.h"

#include <QList>
#include <algorithm>

namespace {

struct TToken {
    enum class Kind { Name, Reference, Text, Quoted, Space, Other };
    Kind kind;
    QString text; // a reference's name; otherwise as written
};

bool StartsName(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool InName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// `Q."UNIT"` or `Q.UNIT` names the field; anything else names a variable.
QString ReferenceName(QStringView inside)
{
    const qsizetype dot = inside.indexOf(u'.');
    if (dot < 0)
        return inside.trimmed().toString();
    QStringView field = inside.sliced(dot + 1).trimmed();
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
        field = field.sliced(1, field.size() - 2);
    return field.toString();
}

// A reference in angle brackets starts with a name and holds nothing an
// operator could: `<Q."UNIT">`, `<Shift name>`, never `a < b`.
qsizetype ReferenceEnd(QStringView s, qsizetype open)
{
    if (open + 1 >= s.size() || !StartsName(s[open + 1]))
        return -1;
    bool quoted = false;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'>')
            return i;
        else if (!quoted && (c == u'<' || c == u'\'' || c == u'(' || c == u')' || c == u',' ||
                             c == u'=' || c == u'+' || c == u'*' || c == u'/'))
            return -1;
    }
    return -1;
}

QList<TToken> Tokens(QStringView s)
{
    QList<TToken> tokens;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        qsizetype end = i + 1;
        TToken::Kind kind = TToken::Kind::Other;
        if (c.isSpace()) {
            while (end < s.size() && s[end].isSpace())
                ++end;
            kind = TToken::Kind::Space;
        } else if (c == u'\'' || c == u'"') {
            while (end < s.size() && s[end] != c)
                ++end;
            end = std::min(end + 1, s.size());
            kind = c == u'\'' ? TToken::Kind::Text : TToken::Kind::Quoted;
        } else if (c == u'<' && ReferenceEnd(s, i) > 0) {
            end = ReferenceEnd(s, i) + 1;
            tokens.append({TToken::Kind::Reference, ReferenceName(s.sliced(i + 1, end - i - 2))});
            i = end;
            continue;
        } else if (StartsName(c)) {
            while (end < s.size() && InName(s[end]))
                ++end;
            if (end < s.size() && s[end] == u'#')
                ++end;
            // `Q."UNIT"`: a field named after its data set.
            if (end + 1 < s.size() && s[end] == u'.' && s[end + 1] == u'"') {
                const qsizetype close = s.indexOf(u'"', end + 2);
                if (close > 0) {
                    tokens.append(
                        {TToken::Kind::Reference, s.sliced(end + 2, close - end - 2).toString()});
                    i = close + 1;
                    continue;
                }
            }
            kind = TToken::Kind::Name;
        } else if (c.isDigit()) {
            while (end < s.size() && (s[end].isDigit() || s[end] == u'.'))
                ++end;
        } else if ((c == u'<' || c == u'>') && end < s.size() &&
                   (s[end] == u'=' || s[end] == u'>')) {
            ++end;
        }
        tokens.append({kind, s.sliced(i, end - i).toString()});
        i = end;
    }
    return tokens;
}

bool IsIdentifier(QStringView name)
{
    if (name.isEmpty() || !StartsName(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(), InName);
}

QString OurName(const QString& name)
{
    return IsIdentifier(name) ? name : u'"' + name + u'"';
}

bool IsWord(const QString& text, QStringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

const QList<QStringView>& Functions()
{
    static const QList<QStringView> names{
        u"IIF",       u"FormatFloat", u"FormatDateTime", u"Copy",      u"Trim",      u"UpperCase",
        u"LowerCase", u"IntToStr",    u"FloatToStr",     u"DateToStr", u"StrToFloat"};
    return names;
}

const QList<QStringView>& Totals()
{
    static const QList<QStringView> names{u"SUM", u"COUNT", u"AVG", u"MIN", u"MAX"};
    return names;
}

std::optional<QStringView> Known(const QList<QStringView>& names, const QString& name)
{
    for (const QStringView known : names) {
        if (IsWord(name, known))
            return known;
    }
    return std::nullopt;
}

class TTranslator {
public:
    explicit TTranslator(QStringList& problems) : problems_(problems) {}

    // Tokens [from, to) of one expression.
    QString Translate(const QList<TToken>& tokens, qsizetype from, qsizetype to)
    {
        QString result;
        for (qsizetype i = from; i < to; ++i) {
            const TToken& token = tokens[i];
            if (token.kind == TToken::Kind::Reference) {
                result += OurName(token.text);
                continue;
            }
            if (token.kind != TToken::Kind::Name) {
                result += token.text;
                continue;
            }
            const qsizetype open = NextSolid(tokens, i + 1, to);
            if (open < to && tokens[open].text == u"(") {
                const qsizetype close = Closing(tokens, open, to);
                if (close >= to) {
                    problems_ << QStringLiteral("an unclosed \"(\" after %1").arg(token.text);
                    result += token.text;
                    continue;
                }
                result += Call(token.text, tokens, open, close);
                i = close;
                continue;
            }
            result += Name(token.text);
        }
        return result;
    }

private:
    static qsizetype NextSolid(const QList<TToken>& tokens, qsizetype at, qsizetype to)
    {
        while (at < to && tokens[at].kind == TToken::Kind::Space)
            ++at;
        return at;
    }

    static qsizetype Closing(const QList<TToken>& tokens, qsizetype open, qsizetype to)
    {
        int depth = 0;
        for (qsizetype i = open; i < to; ++i) {
            if (tokens[i].text == u"(")
                ++depth;
            else if (tokens[i].text == u")" && --depth == 0)
                return i;
        }
        return to;
    }

    QString Name(const QString& name)
    {
        if (name.endsWith(u'#')) {
            const QString bare = name.chopped(1);
            if (IsWord(bare, u"Page") || IsWord(bare, u"TotalPages") || IsWord(bare, u"Line"))
                return bare;
            problems_ << QStringLiteral("the name %1").arg(name);
        }
        return name;
    }

    // The arguments of a call: tokens (open, close) split at the commas outside parentheses.
    static QList<std::pair<qsizetype, qsizetype>> Arguments(const QList<TToken>& tokens,
                                                            qsizetype open, qsizetype close)
    {
        QList<std::pair<qsizetype, qsizetype>> arguments;
        int depth = 0;
        qsizetype start = open + 1;
        for (qsizetype i = open + 1; i < close; ++i) {
            if (tokens[i].text == u"(")
                ++depth;
            else if (tokens[i].text == u")")
                --depth;
            else if (tokens[i].text == u"," && depth == 0) {
                arguments.append({start, i});
                start = i + 1;
            }
        }
        if (start < close || !arguments.isEmpty())
            arguments.append({start, close});
        return arguments;
    }

    static QString Joined(const QList<TToken>& tokens, qsizetype from, qsizetype to)
    {
        QString text;
        for (qsizetype i = from; i < to; ++i)
            text += tokens[i].text;
        return text.trimmed();
    }

    QString Call(const QString& name, const QList<TToken>& tokens, qsizetype open, qsizetype close)
    {
        const auto arguments = Arguments(tokens, open, close);
        if (const std::optional<QStringView> total = Known(Totals(), name)) {
            // SUM(expression, band, flags): the band is the one the total is
            // printed in, as ours; COUNT(band, flags) counts its rows.
            const bool count = *total == u"COUNT";
            const qsizetype flagsAt = count ? 1 : 2;
            if (arguments.size() > flagsAt) {
                const QString flags =
                    Joined(tokens, arguments[flagsAt].first, arguments[flagsAt].second);
                if (flags != u"0")
                    problems_ << QStringLiteral(
                                     "the flags %1 of %2 (invisible bands, running total)")
                                     .arg(flags, name);
            }
            QString inside;
            if (!count && !arguments.isEmpty())
                inside = Translate(tokens, arguments[0].first, arguments[0].second).trimmed();
            return total->toString() + u'(' + inside + u')';
        }
        const std::optional<QStringView> function = Known(Functions(), name);
        if (!function)
            problems_ << QStringLiteral("the function %1").arg(name);
        QStringList translated;
        for (qsizetype n = 0; n < arguments.size(); ++n) {
            QString argument = Translate(tokens, arguments[n].first, arguments[n].second);
            // Date patterns are Delphi's in the engine, Qt's here.
            if (function && *function == u"FormatDateTime" && n == 0)
                argument = DatePatternLiteral(argument);
            translated << argument;
        }
        return (function ? function->toString() : name) + u'(' + translated.join(u',') + u')';
    }

    QString DatePatternLiteral(const QString& argument)
    {
        const QString literal = argument.trimmed();
        if (literal.size() < 2 || !literal.startsWith(u'\'') || !literal.endsWith(u'\''))
            return argument;
        QString pattern = literal.sliced(1, literal.size() - 2);
        pattern.replace(QStringLiteral("''"), QStringLiteral("'"));
        const std::optional<QString> ours = Fr3DateTimeFormat(pattern);
        if (!ours) {
            problems_ << QStringLiteral("the date pattern %1").arg(literal);
            return argument;
        }
        QString quoted = *ours;
        quoted.replace(u'\'', QStringLiteral("''"));
        return u'\'' + quoted + u'\'';
    }

    QStringList& problems_;
};

} // namespace

TFr3Translation TranslateFr3Expression(QStringView expression)
{
    TFr3Translation translation;
    const QList<TToken> tokens = Tokens(expression);
    if (const std::optional<QString> name = Fr3ReferencedName(expression))
        translation.text = *name;
    else
        translation.text = TTranslator(translation.problems).Translate(tokens, 0, tokens.size());
    return translation;
}

std::optional<QString> Fr3ReferencedName(QStringView expression)
{
    QList<TToken> tokens = Tokens(expression.trimmed());
    if (tokens.size() != 1)
        return std::nullopt;
    if (tokens[0].kind == TToken::Kind::Reference)
        return tokens[0].text;
    if (tokens[0].kind == TToken::Kind::Name && !tokens[0].text.endsWith(u'#'))
        return tokens[0].text;
    return std::nullopt;
}

namespace {

// Where the expression that starts at `from` closes: nested brackets of the
// same kind and quoted texts do not close it. -1 when it never closes.
qsizetype ExpressionEnd(QStringView text, qsizetype from, QStringView open, QStringView close)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'\'') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (text.sliced(i).startsWith(close)) {
            if (depth == 0)
                return i;
            --depth;
        } else if (open != close && text.sliced(i).startsWith(open)) {
            ++depth;
        }
    }
    return -1;
}

} // namespace

TFr3Translation TranslateFr3Text(QStringView text, QStringView open, QStringView close,
                                 const QString& format)
{
    TFr3Translation translation;
    QString& result = translation.text;
    const auto literal = [&](QStringView part) {
        for (const QChar c : part)
            result += c == u'[' ? QStringLiteral("[[") : QString(c);
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(open, pos);
        const qsizetype end =
            start < 0 ? -1 : ExpressionEnd(text, start + open.size(), open, close);
        if (end < 0) {
            literal(text.sliced(pos));
            break;
        }
        literal(text.sliced(pos, start - pos));
        const QStringView source = text.sliced(start + open.size(), end - start - open.size());
        TFr3Translation expression = TranslateFr3Expression(source);
        if (expression.problems.isEmpty() && !Fr3ReferencedName(source)) {
            try {
                (void)TExpression::Parse(expression.text);
            } catch (const ReportError& error) {
                expression.problems << QStringLiteral("the expression %1 (%2)")
                                           .arg(expression.text.trimmed(), error.Message());
            }
        }
        result += u'[' + expression.text.trimmed();
        if (!format.isEmpty())
            result += u':' + format;
        result += u']';
        translation.problems << expression.problems;
        pos = end + close.size();
    }
    return translation;
}
