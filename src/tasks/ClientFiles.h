#pragma once

#include "AllowedFolders.h"
#include "ClientFileUse.h"

#include <QString>
#include <QStringList>

class SettingsStore;
class TLaunchTasksList;

// Where the program keeps what no client may touch, and where a relative
// path starts (the report generator inherits the working folder).
struct ProgramPlaces {
    QString programFolder;
    QStringList protectedFolders; // the settings store, the autostart entries
    QString workingFolder;
};

// The places of the running process.
ProgramPlaces ProcessPlaces();

// The folders OPC clients may name files in for `use`: the administrator's
// list when there is one (ClientFolderSettings.h); else the folders the
// tasks' files are in now (their templates, or their exports) and the
// program folder's "reports" for templates or "out" for exports.
// A folder of a relative path stays relative, to the working folder.
QStringList ClientFolders(ClientFileUse use, const SettingsStore& settings,
                          const TLaunchTasksList& tasks, const QString& programFolder);

// The policy over those folders.
AllowedFolders ClientAllowedFolders(ClientFileUse use, const SettingsStore& settings,
                                    const TLaunchTasksList& tasks, const ProgramPlaces& places);

// Whether a client may make a task use `path` (as the task takes it: a
// trailing NUL dropped). An empty export path is accepted: the export then
// lands beside the template, in a template folder.
bool ClientMayUse(ClientFileUse use, const QString& path, const SettingsStore& settings,
                  const TLaunchTasksList& tasks, const ProgramPlaces& places);
