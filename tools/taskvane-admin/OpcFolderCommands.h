#pragma once

#include <QStringList>

class SettingsStore;
struct AdminConsole;

// The folders OPC clients may name templates (Path) and exports (ExportPath)
// in: no arguments prints both lists; "template|export add DIR" and
// "template|export remove DIR" change one, starting from the default while
// none was set; "template|export default" returns to the default (the
// folders of the configuration's tasks and the program folder's reports/ or
// out/). Throw UsageError for a wrong command line, CommandFailure when the
// work fails.
void OpcFoldersCommand(const QStringList& arguments, SettingsStore& settings,
                       const QString& programFolder, AdminConsole& console);
