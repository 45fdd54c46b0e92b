#pragma once

#include "RunOutcome.h"
#include "TaskRunStatus.h"

#include <QIcon>
#include <array>

// The program's icon, a report sheet with a clock (window, tray, About box,
// desktop entry): data/icons/taskvane.svg rendered at build time at these sizes.
inline constexpr std::array ProgramIconSizes{16, 22, 24, 32, 48, 64, 128, 256};
QIcon ProgramIcon();
// The icon with a red mark in its corner, at the program icon's sizes: runs
// failed that the user has not looked at yet.
QIcon WithFailureMark(const QIcon& icon);

// The other pictures are drawn by the program itself, so that they need no
// files and look the same under every desktop theme.
// A padlock, shut and open: the edit lock's commands.
QIcon LockedIcon();
QIcon UnlockedIcon();

// The glyphs of the task editor's buttons that add and delete a parameter.
QIcon AddParamIcon();
QIcon DeleteParamIcon();

// The task list's and the run history's pictures: a task waiting in the
// queue or running (none for an idle one), and how a run ended.
QIcon RunStateIcon(TaskRunState state);
QIcon OutcomeIcon(RunOutcomeKind kind);
