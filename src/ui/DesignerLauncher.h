#pragma once

#include <QString>

class QWidget;

// Opens the template designer on a task's template, as a program of its own
// (taskvane-designer beside this one, else on the PATH); says so to the user
// when it cannot be started. The designer's process id; 0 when none started.
qint64 OpenInDesigner(QWidget* owner, const QString& templateFile);
