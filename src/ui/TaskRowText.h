#pragma once

#include <QString>

class TLaunchTask;

// The template's path as the task list shows it: relative to the "reports"
// folder of the program folder ("../" steps when it lies elsewhere); a path
// that is not absolute is shown as it is.
QString ReportPathText(const QString& path, const QString& programFolder);

// The task list's second column: the template's path, then " -print[:printer] "
// when printing, then "-export[:type][:path]" when exporting.
QString ReportText(const TLaunchTask& task, const QString& programFolder);

// The third column of a task that has not run since it was loaded or edited.
inline const QString NeverRunText = QStringLiteral("Не выполнялся");
