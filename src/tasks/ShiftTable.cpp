/*
 * Builds shift tables from the default, from settings text or as an unreadable marker, and finds
 * the shift start that lies a number of shifts from a moment. FromText keeps the starts sorted and
 * unique, which ShiftStart needs to walk back from the last start. ReadShiftTable turns a parse
 * failure into an Unreadable table, so the error surfaces only when a shift is asked for.
 */
#include "ShiftTable.h"

#include "SettingsStore.h"

#include <QRegularExpression>
#include <stdexcept>

ShiftTable ShiftTable::Default()
{
    ShiftTable table;
    table.starts_ = {QTime(6, 0), QTime(14, 0), QTime(22, 0)};
    return table;
}

ShiftTable ShiftTable::FromText(const QString& text)
{
    // Runs of whitespace, ';' or ','. SkipEmptyParts keeps leading or trailing separators from
    // giving empty words.
    static const QRegularExpression separators(QStringLiteral("[\\s;,]+"));
    ShiftTable table;
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        // "H:mm" takes a one- or two-digit hour, so "6:00" and "06:00" both read, but the minutes
        // need two digits.
        const QTime start = QTime::fromString(word, QStringLiteral("H:mm"));
        if (!start.isValid())
            throw std::invalid_argument(
                QStringLiteral("\"%1\" is no time of day HH:mm").arg(word).toStdString());
        // The comparison is between parsed times, so "6:00" and "06:00" count as the same start.
        if (table.starts_.contains(start))
            throw std::invalid_argument(
                QStringLiteral("%1 starts two shifts").arg(word).toStdString());
        table.starts_ << start;
    }
    if (table.starts_.isEmpty())
        throw std::invalid_argument("a shift table needs the start of at least one shift");
    // Any input order is accepted. Sorting makes the starts ascending, as ShiftStart's backward
    // walk needs.
    std::sort(table.starts_.begin(), table.starts_.end());
    return table;
}

ShiftTable ShiftTable::Unreadable(QString problem)
{
    ShiftTable table;
    table.problem_ = std::move(problem);
    return table;
}

QString ShiftTable::ToText() const
{
    QStringList words;
    for (const QTime& start : starts_)
        words << start.toString(QStringLiteral("HH:mm"));
    return words.join(u' ');
}

QDateTime ShiftTable::ShiftStart(const QDateTime& moment, int offset) const
{
    if (!problem_.isEmpty())
        throw std::runtime_error(problem_.toStdString());
    const qsizetype count = starts_.size();
    // The shift the moment is in: the last start not after it, on its day or
    // (before the day's first start) the day before.
    QDate day = moment.date();
    qsizetype index = count - 1;
    while (index >= 0 && QDateTime(day, starts_[index]) > moment)
        --index;
    if (index < 0) {
        day = day.addDays(-1);
        index = count - 1;
    }
    // Example with starts 06:00, 14:00 and 22:00, moment 03:00 on day D and offset -4. No start on
    // D is at or before 03:00, so the day becomes D-1 and index 2 (22:00). steps = -2, days =
    // (-2-3+1)/3 = -1, steps = 1, which gives 14:00 on D-2.
    qsizetype steps = index + offset;
    // C++ division truncates toward zero, so a negative step count is first lowered by count-1 to
    // round the day down.
    const qsizetype days = (steps >= 0 ? steps : steps - count + 1) / count;
    steps -= days * count;
    return QDateTime(day.addDays(days), starts_[steps]);
}

ShiftTable ReadShiftTable(const SettingsStore& settings)
{
    const std::optional<QString> text = settings.ReadString(ShiftsSettingsKey, ShiftStartsValue);
    if (!text)
        return ShiftTable::Default();
    try {
        return ShiftTable::FromText(*text);
    } catch (const std::invalid_argument& error) {
        return ShiftTable::Unreadable(
            QStringLiteral("the shift table %1\\%2 cannot be read: %3")
                .arg(ShiftsSettingsKey, ShiftStartsValue, QString::fromStdString(error.what())));
    }
}
