#pragma once

#include <QString>
#include <functional>

class QWidget;

// Runs one command of a window so that its failure never passes unnoticed:
// an error that leaves body is logged with the command's name and the reason
// and shown in an error box owned by the window. A programming error
// (std::logic_error) also leaves a crash report. Answers false when the
// command failed.
bool RunCommand(QWidget* owner, const QString& command, const std::function<void()>& body);
