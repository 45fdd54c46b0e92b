#include "VariableValues.h"

#include "DataError.h"

#include <QDateTime>
#include <cmath>

namespace {

const QString OwnDate = QStringLiteral("dd.MM.yyyy");

std::optional<QDate> ReadDate(const QString& text, const QLocale& locale)
{
    // Qt's ISO reading would take a date from the front of a longer text.
    const QDate iso = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    for (const QDate date :
         {iso, QDate::fromString(text, OwnDate),
          QDate::fromString(text, QStringLiteral("d.M.yyyy")),
          locale.toDate(text, QLocale::ShortFormat), locale.toDate(text, QLocale::LongFormat)}) {
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

std::optional<QDateTime> ReadDateTime(const QString& text, const QLocale& locale)
{
    if (const std::optional<QDate> date = ReadDate(text, locale))
        return QDateTime(*date, QTime(0, 0));
    QString iso = text;
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    if (const QDateTime moment = QDateTime::fromString(iso, Qt::ISODate);
        moment.isValid() && moment.timeSpec() == Qt::LocalTime)
        return moment;
    const QStringList dateForms{OwnDate, QStringLiteral("d.M.yyyy"),
                                locale.dateFormat(QLocale::ShortFormat)};
    const QStringList timeForms{QStringLiteral("H:mm"), QStringLiteral("H:mm:ss"),
                                locale.timeFormat(QLocale::ShortFormat)};
    for (const QString& dateForm : dateForms) {
        for (const QString& timeForm : timeForms) {
            const QDateTime moment = locale.toDateTime(text, dateForm + u' ' + timeForm);
            if (moment.isValid())
                return moment;
        }
    }
    return std::nullopt;
}

std::optional<QVariant> ReadNumber(const QString& text, const QLocale& locale)
{
    // Digit groups are typed with blanks, whatever the locale puts there.
    QString plain = text.trimmed();
    plain.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
    bool ok = false;
    double number = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        number = locale.toDouble(plain, &ok);
    if (!ok) {
        QString grouped = plain;
        grouped.remove(locale.groupSeparator());
        number = locale.toDouble(grouped, &ok);
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
        return QVariant(static_cast<qlonglong>(number));
    return QVariant(number);
}

QString FormsOf(TVariableType type)
{
    switch (type) {
    case TVariableType::Date:
        return QStringLiteral("a date such as 2026-12-13 or 13.12.2026");
    case TVariableType::DateTime:
        return QStringLiteral("a date and time such as 2026-12-13 08:00 or 13.12.2026 08:00");
    case TVariableType::Number:
        return QStringLiteral("a number such as 1234.5 or 1 234,5");
    case TVariableType::Text:
        break;
    }
    return QStringLiteral("a text");
}

} // namespace

std::optional<QVariant> ReadVariableValue(const QString& text, TVariableType type,
                                          const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    switch (type) {
    case TVariableType::Text:
        return QVariant(text);
    case TVariableType::Date:
        if (trimmed.isEmpty())
            return QVariant(QMetaType(QMetaType::QDate));
        if (const std::optional<QDate> date = ReadDate(trimmed, locale))
            return QVariant(*date);
        return std::nullopt;
    case TVariableType::DateTime:
        if (trimmed.isEmpty())
            return QVariant(QMetaType(QMetaType::QDateTime));
        if (const std::optional<QDateTime> moment = ReadDateTime(trimmed, locale))
            return QVariant(*moment);
        return std::nullopt;
    case TVariableType::Number:
        if (trimmed.isEmpty())
            return QVariant(QMetaType(QMetaType::Double));
        return ReadNumber(trimmed, locale);
    }
    return std::nullopt;
}

TVariableValues::TVariableValues(const TReportVariables& variables, const QLocale& locale)
{
    for (const TReportVariables::TEntry& entry : variables.Entries()) {
        std::optional<QVariant> value = ReadVariableValue(entry.value, entry.type, locale);
        if (!value)
            throw DataError(QStringLiteral("variable %1: \"%2\" cannot be read as %3")
                                .arg(entry.name, entry.value, FormsOf(entry.type)));
        values_.insert(entry.name.toCaseFolded(), std::move(*value));
    }
}

std::optional<QVariant> TVariableValues::Find(QStringView name) const
{
    const auto found = values_.constFind(name.toString().toCaseFolded());
    return found == values_.constEnd() ? std::nullopt : std::optional<QVariant>(*found);
}
