#pragma once

#include "ShiftTable.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class TLaunchTask;

// A task's texts as one run passes them: the placeholders of its parameters
// and of its export path filled (RunPlaceholders) at the run's start.
struct RunValues {
    QStringList paramValues; // index for index with the task's ParamKeys
    QString exportPath;
    // The names of the files the export path makes, for a task that keeps
    // only its newest ones (RunPlaceholders::FileNamePattern); else none.
    QRegularExpression exportNames = {};

    // The texts as the task holds them, unfilled.
    static RunValues AsWritten(const TLaunchTask& task);
};

// Whether any text FillRunValues fills holds a placeholder (or a brace),
// so that a run of a task without any needs no clock before it starts.
bool HasRunPlaceholders(const TLaunchTask& task);

// Fills the parameters in their order ({param:NAME} in a parameter's value
// gives an earlier parameter's filled value), then the export path when the
// task exports. Throws
// PlaceholderError naming the parameter or the export path and why.
RunValues FillRunValues(const TLaunchTask& task, const QDateTime& start, const ShiftTable& shifts);
