#include "ValueFormat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace {

bool IsNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsNumberPattern(const QString& format)
{
    bool digit = false;
    for (const QChar c : format) {
        if (c == u'0' || c == u'#')
            digit = true;
        else if (c != u'.' && c != u',')
            return false;
    }
    return digit;
}

std::optional<double> NumberOf(const QVariant& value, const QLocale& locale)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    double number = 0;
    if (IsNumeric(value)) {
        number = value.toDouble(&ok);
    } else if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        number = text.toDouble(&ok);
        if (!ok)
            number = locale.toDouble(text, &ok);
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QVariant MomentOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return value;
    case QMetaType::QString: {
        QString text = value.toString().trimmed();
        if (text.size() > 10 && text[10] == u' ')
            text[10] = u'T';
        if (const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
            moment.isValid() && text.size() > 10)
            return moment;
        if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid())
            return date;
        if (const QTime time = QTime::fromString(text, Qt::ISODateWithMs); time.isValid())
            return time;
        return {};
    }
    default:
        return {};
    }
}

TValueFormatter::TValueFormatter(QLocale locale, QString dateFormat, QString timeFormat)
    : locale_(std::move(locale)), dateFormat_(std::move(dateFormat)),
      timeFormat_(std::move(timeFormat))
{}

QString TValueFormatter::FormatNumber(double value, const QString& pattern) const
{
    const qsizetype point = pattern.indexOf(u'.');
    const QString fraction = point < 0 ? QString() : pattern.sliced(point + 1);
    const int decimals = static_cast<int>(fraction.size());
    const int shownDecimals = static_cast<int>(fraction.count(u'0'));
    QLocale locale = locale_;
    locale.setNumberOptions(pattern.contains(u',') ? QLocale::DefaultNumberOptions
                                                   : QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', decimals);
    // Optional digits ("#") are left out where they would be trailing zeros.
    if (decimals > shownDecimals) {
        const QString decimalPoint = locale.decimalPoint();
        const qsizetype at = text.lastIndexOf(decimalPoint);
        qsizetype end = text.size();
        while (end > at + decimalPoint.size() + shownDecimals && text[end - 1] == u'0')
            --end;
        if (end == at + decimalPoint.size())
            end = at;
        text.truncate(end);
    }
    if (text.startsWith(u'-') && NumberOf(text.sliced(1), locale) == 0.0)
        text.remove(0, 1); // no "-0.0" for a small negative value
    return text;
}

QString TValueFormatter::Format(const QVariant& value, const QString& format) const
{
    if (value.isNull())
        return {};
    if (!format.isEmpty() && IsNumberPattern(format)) {
        if (const std::optional<double> number = NumberOf(value, locale_))
            return FormatNumber(*number, format);
        return value.toString();
    }
    if (!format.isEmpty()) {
        const QVariant moment = MomentOf(value);
        switch (moment.typeId()) {
        case QMetaType::QDate:
            return locale_.toString(moment.toDate(), format);
        case QMetaType::QTime:
            return locale_.toString(moment.toTime(), format);
        case QMetaType::QDateTime:
            return locale_.toString(moment.toDateTime(), format);
        default:
            return value.toString();
        }
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale locale = locale_;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // As many digits as a double holds reliably: 0.1 + 0.2 prints 0.3.
        return locale.toString(value.toDouble(), 'g', 15);
    }
    case QMetaType::QDate:
        return locale_.toString(value.toDate(), dateFormat_);
    case QMetaType::QTime:
        return locale_.toString(value.toTime(), timeFormat_);
    case QMetaType::QDateTime:
        return locale_.toString(value.toDateTime(), dateFormat_ + u' ' + timeFormat_);
    default:
        return value.toString();
    }
}
