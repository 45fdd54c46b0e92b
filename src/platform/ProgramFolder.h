#pragma once

#include <QString>

// The folder that holds the configuration, the language files, "logs" and the
// prepared report: $TASKVANE_HOME when set (packaged installs, tests), else the
// folder of the running executable. Absolute, without a trailing separator.
QString ProgramFolder();

// Full path of the running executable.
QString ExecutablePath();
