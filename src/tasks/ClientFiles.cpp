#include "ClientFiles.h"

#include "AutostartEntry.h"
#include "ClientFolderSettings.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "PlaceholderPathRoot.h"
#include "ProgramFolder.h"
#include "RunPlaceholderText.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder a task's exports are in; for a path with placeholders, the one
// the folders they fill lie below. Empty for a path that cannot be read.
QString FolderOfExports(const QString& file)
{
    try {
        if (const std::optional<PlaceholderPathRoot> root = SplitAtFirstPlaceholder(file))
            return root->folder.isEmpty() ? QStringLiteral(".") : QDir::cleanPath(root->folder);
    } catch (const PlaceholderError&) {
        return {};
    }
    return QFileInfo(file).path();
}

// An export path with placeholders names files the runs make below the folder
// before its first placeholder, under names not known yet.
std::optional<bool> MayExportFilled(const QString& file, const AllowedFolders& allowed)
{
    if (file.contains(QChar(0)))
        return false;
    try {
        const std::optional<PlaceholderPathRoot> root = SplitAtFirstPlaceholder(file);
        if (!root)
            return std::nullopt;
        return root->staysBelow && allowed.ExportRoot(root->folder).has_value();
    } catch (const PlaceholderError&) {
        return false; // its runs would not start
    }
}

} // namespace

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
        const QString folder =
            use == ClientFileUse::Template ? QFileInfo(file).path() : FolderOfExports(file);
        if (!folder.isEmpty() && !folders.contains(folder))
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
    if (use == ClientFileUse::Export) {
        if (const std::optional<bool> filled = MayExportFilled(file, allowed))
            return *filled;
    }
    return (use == ClientFileUse::Template ? allowed.Template(file) : allowed.Export(file))
        .has_value();
}
