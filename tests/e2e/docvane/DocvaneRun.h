#pragma once

#include <QString>
#include <QStringList>

struct DocvaneOutcome {
    int exitCode = -1; // -1 when a signal ended it
    QString out;
    QStringList errorLines;
};

// Runs the real generator to its end with its program folder (TASKVANE_HOME)
// and, when given, the folder of its settings store (XDG_CONFIG_HOME) and
// the folder it starts in.
DocvaneOutcome RunDocvane(const QStringList& arguments, const QString& programFolder,
                          const QString& configFolder = {}, const QString& workingFolder = {});

// The texts of the prepared report's text objects, page after page.
QStringList PreparedReportTexts(const QString& fileName);
