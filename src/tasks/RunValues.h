#pragma once

#include "ShiftTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TLaunchTask;

// A task's texts as one run passes them: the placeholders of its parameters
// and of its export path filled (RunPlaceholders) at the run's start.
struct RunValues {
    QStringList paramValues; // index for index with the task's ParamKeys
    QString exportPath;

    // The texts as the task holds them, unfilled.
    static RunValues AsWritten(const TLaunchTask& task);
};

// Fills the parameters in their order ({param:NAME} in a parameter's value
// gives an earlier parameter's filled value), then the export path when the
// task exports. Throws
// PlaceholderError naming the parameter or the export path and why.
RunValues FillRunValues(const TLaunchTask& task, const QDateTime& start, const ShiftTable& shifts);
