#pragma once

#include <QIcon>

// The program's pictures, drawn by the program itself so that they need no
// files and look the same under every desktop theme.

// A report page with a clock: the program's icon (About box, tray).
QIcon ProgramIcon();
// The glyphs of the task editor's buttons that add and delete a parameter.
QIcon AddParamIcon();
QIcon DeleteParamIcon();
