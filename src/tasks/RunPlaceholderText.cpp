#include "RunPlaceholderText.h"

#include "TfrxResources.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void Fail(const QString& key, const QString& text, QStringView placeholder)
{
    throw PlaceholderError(QStringLiteral("%1: %2").arg(Localize(key, text), placeholder));
}

// Whether a Qt date-time pattern holds a field; without one the value would
// be the same text at every run, which is a slip (a mistyped letter), not a wish.
bool HasDateTimeField(QStringView format)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && QStringView(u"dMyhHmszaAt").contains(c))
            return true;
    }
    return false;
}

RunPlaceholderPiece::Kind KindOf(QStringView name, QStringView placeholder)
{
    using Kind = RunPlaceholderPiece::Kind;
    if (name == u"date" || name == u"time")
        return Kind::Moment;
    if (name == u"shiftstart")
        return Kind::ShiftStart;
    if (name == u"shiftend")
        return Kind::ShiftEnd;
    if (name == u"task")
        return Kind::Task;
    if (name == u"param")
        return Kind::Param;
    Fail(QStringLiteral("qr1180"), QStringLiteral("неизвестная подстановка"), placeholder);
}

// The inside of a placeholder, between its braces.
RunPlaceholderPiece ParsePlaceholder(QStringView inside)
{
    using Kind = RunPlaceholderPiece::Kind;
    static const QRegularExpression shape(
        QStringLiteral("^([a-z]+)((?:[+-][0-9]{1,6}[a-zA-Z]?)*)(?::(.*))?$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression offsetShape(QStringLiteral("([+-][0-9]+)([a-zA-Z]?)"));
    const QString placeholder = u'{' + inside.toString() + u'}';
    const QRegularExpressionMatch match = shape.match(inside.toString());
    if (!match.hasMatch())
        Fail(QStringLiteral("qr1180"), QStringLiteral("неизвестная подстановка"), placeholder);

    RunPlaceholderPiece piece;
    piece.text = placeholder;
    piece.kind = KindOf(match.capturedView(1), placeholder);
    const bool hasArgument = match.capturedStart(3) >= 0;
    const QString argument = match.captured(3);
    for (auto it = offsetShape.globalMatch(match.captured(2)); it.hasNext();) {
        const QRegularExpressionMatch step = it.next();
        piece.offsets.append(
            {step.captured(1).toInt(), step.capturedLength(2) ? step.captured(2)[0] : QChar()});
    }

    const auto badOffset = [&placeholder] {
        Fail(QStringLiteral("qr1183"),
             QStringLiteral("неверное смещение (единицы: m минуты, h часы, d дни, w недели, "
                            "M месяцы, y годы; у смены — число смен)"),
             placeholder);
    };
    switch (piece.kind) {
    case Kind::Moment:
        for (const RunPlaceholderPiece::Offset& offset : piece.offsets) {
            if (!QStringView(u"mhdwMy").contains(offset.unit))
                badOffset();
        }
        break;
    case Kind::ShiftStart:
    case Kind::ShiftEnd:
        if (piece.offsets.size() > 1 ||
            (piece.offsets.size() == 1 && !piece.offsets[0].unit.isNull()))
            badOffset();
        break;
    case Kind::Task:
        if (!piece.offsets.isEmpty() || hasArgument)
            Fail(QStringLiteral("qr1180"), QStringLiteral("неизвестная подстановка"), placeholder);
        return piece;
    case Kind::Param:
        if (!piece.offsets.isEmpty() || argument.isEmpty())
            Fail(QStringLiteral("qr1184"), QStringLiteral("не указано имя параметра"), placeholder);
        piece.parameter = argument;
        return piece;
    case Kind::Literal:
        break;
    }
    if (!hasArgument) {
        piece.format = piece.kind == Kind::Moment && match.capturedView(1) == u"time"
                           ? QStringLiteral("HH:mm:ss")
                       : piece.kind == Kind::Moment ? QStringLiteral("yyyy-MM-dd")
                                                    : QStringLiteral("yyyy-MM-dd HH:mm");
    } else if (HasDateTimeField(argument)) {
        piece.format = argument;
    } else {
        Fail(QStringLiteral("qr1185"),
             QStringLiteral("в формате нет ни одного поля даты и времени"), placeholder);
    }
    return piece;
}

} // namespace

QList<RunPlaceholderPiece> ParseRunPlaceholders(QStringView text)
{
    if (!text.contains(u'{'))
        return {RunPlaceholderPiece{.text = text.toString()}};
    QList<RunPlaceholderPiece> pieces;
    QString literal;
    for (qsizetype pos = 0; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        const QChar next = pos + 1 < text.size() ? text[pos + 1] : QChar();
        if ((c == u'{' && next == u'{') || (c == u'}' && next == u'}')) {
            literal += c;
            ++pos;
        } else if (c == u'}') {
            Fail(QStringLiteral("qr1181"),
                 QStringLiteral("скобка } без открывающей (для самой скобки пишут }})"),
                 text.sliced(0, pos + 1));
        } else if (c == u'{') {
            const qsizetype end = text.indexOf(u'}', pos + 1);
            if (end < 0)
                Fail(QStringLiteral("qr1182"),
                     QStringLiteral("подстановка не закрыта скобкой } (для самой скобки пишут {{)"),
                     text.sliced(pos));
            if (!literal.isEmpty())
                pieces.append(RunPlaceholderPiece{.text = std::exchange(literal, QString())});
            pieces.append(ParsePlaceholder(text.sliced(pos + 1, end - pos - 1)));
            pos = end;
        } else {
            literal += c;
        }
    }
    if (!literal.isEmpty())
        pieces.append(RunPlaceholderPiece{.text = literal});
    return pieces;
}
