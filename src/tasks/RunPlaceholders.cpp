#include "RunPlaceholders.h"

#include "DateFormatPattern.h"
#include "TfrxResources.h"

#include <QLocale>

namespace {

QDateTime Moved(QDateTime moment, const RunPlaceholderPiece::Offset& offset)
{
    const int n = offset.amount;
    switch (offset.unit.unicode()) {
    case u'm':
        return moment.addSecs(qint64{n} * 60);
    case u'h':
        return moment.addSecs(qint64{n} * 3600);
    case u'd':
        return moment.addDays(n);
    case u'w':
        return moment.addDays(qint64{n} * 7);
    case u'M':
        return moment.addMonths(n);
    default:
        return moment.addYears(n);
    }
}

} // namespace

void RunPlaceholders::SetParameter(const QString& key, const QString& value)
{
    for (auto& parameter : parameters_) {
        if (parameter.first.compare(key, Qt::CaseInsensitive) == 0) {
            parameter.second = value;
            return;
        }
    }
    parameters_.append({key, value});
}

QString RunPlaceholders::Value(const RunPlaceholderPiece& piece) const
{
    using Kind = RunPlaceholderPiece::Kind;
    switch (piece.kind) {
    case Kind::Literal:
        return piece.text;
    case Kind::Task:
        return task_;
    case Kind::Param:
        for (const auto& parameter : parameters_) {
            if (parameter.first.compare(piece.parameter, Qt::CaseInsensitive) == 0)
                return parameter.second;
        }
        throw PlaceholderError(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr1186"), QStringLiteral("нет такого параметра")),
            piece.text));
    case Kind::Moment: {
        QDateTime moment = start_;
        for (const RunPlaceholderPiece::Offset& offset : piece.offsets)
            moment = Moved(moment, offset);
        return QLocale().toString(moment, piece.format);
    }
    case Kind::ShiftStart:
    case Kind::ShiftEnd:
        break;
    }
    const int shifts = (piece.offsets.isEmpty() ? 0 : piece.offsets.first().amount) +
                       (piece.kind == Kind::ShiftEnd ? 1 : 0);
    if (!shifts_.Problem().isEmpty())
        throw PlaceholderError(
            QStringLiteral("%1: %2 (%3)")
                .arg(Localize(QStringLiteral("qr1187"),
                              QStringLiteral("таблица смен в настройках не прочитана")),
                     piece.text, shifts_.Problem()));
    return QLocale().toString(shifts_.ShiftStart(start_, shifts), piece.format);
}

QString RunPlaceholders::Fill(QStringView text) const
{
    QString filled;
    for (const RunPlaceholderPiece& piece : ParseRunPlaceholders(text))
        filled += Value(piece);
    return filled;
}

QString RunPlaceholders::FillPath(QStringView path) const
{
    using Kind = RunPlaceholderPiece::Kind;
    QString filled;
    // Which characters of `filled` came from placeholders.
    QList<bool> made;
    for (const RunPlaceholderPiece& piece : ParseRunPlaceholders(path)) {
        QString value = Value(piece);
        if (piece.kind == Kind::Task || piece.kind == Kind::Param)
            value = FileNameSafe(value);
        else if (piece.kind != Kind::Literal)
            value.replace(u'/', u'_');
        filled += value;
        made.insert(made.size(), value.size(), piece.kind != Kind::Literal);
    }
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= filled.size(); ++i) {
        if (i < filled.size() && filled[i] != u'/')
            continue;
        const QStringView part = QStringView(filled).sliced(partStart, i - partStart);
        const bool byPlaceholder =
            std::any_of(made.begin() + partStart, made.begin() + i, [](bool m) { return m; });
        if (byPlaceholder && (part == u"." || part == u".."))
            throw PlaceholderError(QStringLiteral("%1: %2").arg(
                Localize(QStringLiteral("qr1188"),
                         QStringLiteral("подстановки дали в пути папку . или ..")),
                filled));
        partStart = i + 1;
    }
    return filled;
}

QRegularExpression RunPlaceholders::FileNamePattern(QStringView path) const
{
    using Kind = RunPlaceholderPiece::Kind;
    QString pattern;
    for (const RunPlaceholderPiece& piece : ParseRunPlaceholders(path)) {
        switch (piece.kind) {
        case Kind::Literal:
            if (const qsizetype slash = piece.text.lastIndexOf(u'/'); slash >= 0)
                pattern = QRegularExpression::escape(piece.text.sliced(slash + 1));
            else
                pattern += QRegularExpression::escape(piece.text);
            break;
        case Kind::Task:
        case Kind::Param:
            pattern += QRegularExpression::escape(FileNameSafe(Value(piece)));
            break;
        case Kind::Moment:
        case Kind::ShiftStart:
        case Kind::ShiftEnd:
            pattern += DateFormatPattern(piece.format, u'_');
            break;
        }
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

QString FileNameSafe(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    return text;
}
