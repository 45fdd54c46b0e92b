#pragma once

#include <QString>
#include <QStringList>

class TLaunchTask;
struct RunValues;

// The report generator's command line for one run of a task.
struct GeneratorCommand {
    // The arguments as the generator receives them: each piece its own
    // argument, whatever quotes, blanks or switch-like text it holds.
    QStringList arguments;
    // The same pieces as the log shows them: the template in quotes, then
    // -csilent, then each further piece in quotes, separated by blanks.
    QString logText;
};

// The task's pieces with the texts one run passes (its parameters and export
// path filled for the run).
GeneratorCommand BuildGeneratorCommand(const TLaunchTask& task, const RunValues& values);
// ... with the texts as the task holds them.
GeneratorCommand BuildGeneratorCommand(const TLaunchTask& task);

// The file the generator exports to: the export path, else the template's
// name with the export type as extension beside it; empty when the task
// does not export.
QString ExportedFileName(const TLaunchTask& task, const RunValues& values);

// The generator's file name on this system.
inline const QString GeneratorProgramName = QStringLiteral("docvane");

// The generator in firstFolder (the folder of Taskvane's executable), else
// on PATH; empty when there is none.
QString FindGenerator(const QString& firstFolder);
// The same search for another of our programs: beside the first folder, else on the PATH.
QString FindProgram(const QString& firstFolder, const QString& name);
