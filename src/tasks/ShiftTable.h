#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

class SettingsStore;

// The shifts of a plant's day, each named by the local time it starts at; a
// shift ends where the next begins, the last one at the first start of the
// next day.
class ShiftTable {
public:
    // Three shifts of 8 hours from 06:00, as most plants without a table of
    // their own run.
    static ShiftTable Default();
    // Times "HH:mm" separated by blanks, ';' or ','; throws
    // std::invalid_argument naming what cannot be read (no time, a time
    // that is not one, a time given twice).
    static ShiftTable FromText(const QString& text);
    // A table that cannot be used: every shift asked of it throws with why.
    static ShiftTable Unreadable(QString problem);

    // "06:00 14:00 22:00".
    QString ToText() const;
    const QList<QTime>& Starts() const { return starts_; }
    // Empty unless the table cannot be used.
    const QString& Problem() const { return problem_; }

    // The start of the shift `offset` shifts after (before, when negative)
    // the one that `moment` falls in, as local time; throws
    // std::runtime_error with Problem() for an unreadable table.
    QDateTime ShiftStart(const QDateTime& moment, int offset) const;

    friend bool operator==(const ShiftTable&, const ShiftTable&) = default;

private:
    QList<QTime> starts_; // ascending, at least one
    QString problem_;
};

// Where the table is kept: the value "Starts" under this key, a text as
// FromText reads it; absent, the default table.
inline const QString ShiftsSettingsKey = QStringLiteral("\\Software\\Taskvane\\Shifts");
inline const QString ShiftStartsValue = QStringLiteral("Starts");

// The table of the settings store; an unreadable value gives an unreadable
// table, so that only the runs that ask for a shift fail.
ShiftTable ReadShiftTable(const SettingsStore& settings);
