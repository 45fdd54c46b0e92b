#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

// How values become text in a report: in `locale`, with the template's date
// and time formats for values that carry no format of their own.
class TValueFormatter {
public:
    TValueFormatter(QLocale locale, QString dateFormat, QString timeFormat);

    // A format is a number pattern ("0", "0.0", "#,##0.00": "#" digits that
    // may be left out, "," grouping) or otherwise a date and time pattern
    // ("dd.MM.yyyy", "HH:mm"). A value the format does not fit (text that is
    // no number, no date) stays as it is; a null value is empty.
    QString Format(const QVariant& value, const QString& format = {}) const;

    const QLocale& Locale() const { return locale_; }

private:
    QString FormatNumber(double value, const QString& pattern) const;

    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
};

// Whether `format` is a number pattern rather than a date and time one.
bool IsNumberPattern(const QString& format);

// The value as a number: numbers themselves, and texts written with "." or
// in the locale. Nothing for nulls and other texts.
std::optional<double> NumberOf(const QVariant& value, const QLocale& locale);

// The value as a moment: dates and times themselves, and ISO 8601 texts.
QVariant MomentOf(const QVariant& value);
