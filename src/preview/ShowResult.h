#pragma once

#include <QString>

// Opens a preview window on the prepared report "taskvane.fp3" of the program
// folder, under the caption. On any failure the log gets the record "error
// while showing the report on screen" with the reason, and no window opens.
// Main thread only.
void ShowResult(const QString& caption);
