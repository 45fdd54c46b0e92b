#include "ClientFiles.h"

#include "AutostartEntry.h"
#include "ClientFolderSettings.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

ProgramPlaces ProcessPlaces()
{
    // The autostart folder too: what lands there runs at the next login.
    return {ProgramFolder(),
            {FileSettingsStore::DefaultRoot(), AutostartFolder()},
            QDir::currentPath()};
}

QStringList ClientFolders(ClientFileUse use, const SettingsStore& settings,
                          const TLaunchTasksList& tasks, const QString& programFolder)
{
    if (std::optional<QStringList> configured = ReadClientFolders(settings, use))
        return *configured;
    QStringList folders;
    for (int i = 0; i < tasks.Count(); ++i) {
        const TLaunchTask& task = *tasks.Items(i);
        const QString& file = use == ClientFileUse::Template ? task.path : task.exportpath;
        if (file.isEmpty())
            continue;
        const QString folder = QFileInfo(file).path();
        if (!folders.contains(folder))
            folders << folder;
    }
    folders << QDir(programFolder)
                   .filePath(use == ClientFileUse::Template ? ProgramTemplatesFolderName
                                                            : ProgramExportsFolderName);
    return folders;
}

AllowedFolders ClientAllowedFolders(ClientFileUse use, const SettingsStore& settings,
                                    const TLaunchTasksList& tasks, const ProgramPlaces& places)
{
    return AllowedFolders(ClientFolders(use, settings, tasks, places.programFolder),
                          places.programFolder, places.protectedFolders, places.workingFolder);
}

bool ClientMayUse(ClientFileUse use, const QString& path, const SettingsStore& settings,
                  const TLaunchTasksList& tasks, const ProgramPlaces& places)
{
    const QString file = StripTrailingNul(path);
    if (use == ClientFileUse::Export && file.isEmpty())
        return true;
    const AllowedFolders allowed = ClientAllowedFolders(use, settings, tasks, places);
    return (use == ClientFileUse::Template ? allowed.Template(file) : allowed.Export(file))
        .has_value();
}
