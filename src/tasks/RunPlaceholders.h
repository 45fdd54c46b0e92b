#pragma once

#include "RunPlaceholderText.h"
#include "ShiftTable.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>

// Fills the placeholders of a task's texts for one run (see
// ParseRunPlaceholders for the form):
//   {date[offsets][:FORMAT]}, {time[offsets][:FORMAT]}  the run's start, moved
//       by offsets such as -1d, -1M, -8h, +30m, -2w, -1y (calendar steps keep
//       the wall-clock time, so a day back over a change of daylight-saving
//       time is the same hour of the day before; m and h are elapsed time),
//       formatted by a Qt date-time pattern (default yyyy-MM-dd and HH:mm:ss);
//   {shiftstart[-N][:FORMAT]}, {shiftend[-N][:FORMAT]}  the start or end of
//       the shift the run starts in, or of the Nth before (after: +N);
//   {task}  the task's name;  {param:NAME}  a parameter's value (any case).
// Local time is the process's time zone.
class RunPlaceholders {
public:
    RunPlaceholders(QDateTime start, ShiftTable shifts, QString task)
        : start_(std::move(start)), shifts_(std::move(shifts)), task_(std::move(task))
    {}

    // A value {param:NAME} gives; a later one of the same name replaces it.
    void SetParameter(const QString& key, const QString& value);

    // The text with its placeholders filled; throws PlaceholderError.
    QString Fill(QStringView text) const;
    // The same for a file's path: what a placeholder gives cannot add a
    // folder or leave one (a "/" in it becomes "_", and so do the
    // characters a file name on a shared folder cannot hold, for {task} and
    // {param}); a path part that placeholders made "." or ".." is an error.
    QString FillPath(QStringView path) const;

    // The names the last part of `path` (the file's name) can be filled into:
    // what dates, times and shifts can give in their formats, with {task}
    // and {param:NAME} as they are now, so that a pattern never takes in
    // another task's files. Throws PlaceholderError like FillPath.
    QRegularExpression FileNamePattern(QStringView path) const;

    // The value of one placeholder piece (not a literal).
    QString Value(const RunPlaceholderPiece& piece) const;

private:
    QDateTime start_;
    ShiftTable shifts_;
    QString task_;
    QList<std::pair<QString, QString>> parameters_;
};

// The characters a file name on a shared folder cannot hold, control
// characters and "/" replaced by "_".
QString FileNameSafe(QString text);
