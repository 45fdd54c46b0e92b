#pragma once

#include <QString>
#include <QStringList>

class TLaunchTask;

// The report generator's command line for one run of a task.
struct GeneratorCommand {
    // The arguments as the generator receives them: each piece its own
    // argument, whatever quotes, blanks or switch-like text it holds.
    QStringList arguments;
    // The same pieces as the log shows them: the template in quotes, then
    // -csilent, then each further piece in quotes, separated by blanks.
    QString logText;
};

GeneratorCommand BuildGeneratorCommand(const TLaunchTask& task);

// The generator's file name on this system.
inline const QString GeneratorProgramName = QStringLiteral("docvane");

// The generator in firstFolder (the folder of Taskvane's executable), else
// on PATH; empty when there is none.
QString FindGenerator(const QString& firstFolder);
