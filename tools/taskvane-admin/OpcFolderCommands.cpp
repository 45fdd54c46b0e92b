/*
 * Prints and edits the lists of folders in which OPC clients may name templates and exports.
 * CurrentFolders computes a list the way Taskvane does: from the stored setting, or from the
 * configuration's tasks while none is stored. Print shows that list. Change adds or removes one
 * folder and writes the whole list back, after which the stored setting takes the place of the
 * default. Every folder is compared and stored as a cleaned absolute path.
 */
#include "OpcFolderCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "ClientFiles.h"
#include "ClientFolderSettings.h"
#include "ConfigurationFile.h"
#include "LaunchTasksList.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

const QString Usage = QStringLiteral(
    "usage: taskvane-admin opc folders [template|export add DIR|remove DIR|default]");

// Maps "template" or "export", as ClientFileUseName spells them, to the use; any other word gives
// nothing.
std::optional<ClientFileUse> UseFromName(const QString& name)
{
    for (const ClientFileUse use : {ClientFileUse::Template, ClientFileUse::Export}) {
        if (name == ClientFileUseName(use))
            return use;
    }
    return std::nullopt;
}

// The lists as Taskvane computes them: the default from the configuration's tasks.
QStringList CurrentFolders(ClientFileUse use, const SettingsStore& settings,
                           const QString& programFolder)
{
    // The configuration file is loaded only when no folders are stored, because only the default
    // needs the tasks' folders.
    TLaunchTasksList tasks(true);
    if (!ReadClientFolders(settings, use))
        tasks.LoadFromFile(QDir(programFolder).filePath(ConfigurationFileName), settings);
    QStringList folders;
    // Paths are made absolute against the current directory and cleaned, so "a/../b" and "b"
    // compare equal. A folder named twice, for instance by two tasks, is kept once.
    for (const QString& folder : ClientFolders(use, settings, tasks, programFolder))
        folders << QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    folders.removeDuplicates();
    return folders;
}

void Print(ClientFileUse use, const SettingsStore& settings, const QString& programFolder,
           AdminConsole& console)
{
    const QString item =
        use == ClientFileUse::Template ? QStringLiteral("Path") : QStringLiteral("ExportPath");
    // The header line names the use and its item, and says when the list is the default and which
    // program subfolder the default adds.
    console.out << QStringLiteral("%1 folders (%2)%3\n")
                       .arg(ClientFileUseName(use), item,
                            ReadClientFolders(settings, use)
                                ? QString()
                                : QStringLiteral(", the default: the folders the tasks use "
                                                 "and the program folder's %1/")
                                      .arg(use == ClientFileUse::Template
                                               ? ProgramTemplatesFolderName
                                               : ProgramExportsFolderName));
    const QStringList folders = CurrentFolders(use, settings, programFolder);
    if (folders.isEmpty())
        console.out << QStringLiteral("  none: clients cannot set %1\n").arg(item);
    for (const QString& folder : folders)
        console.out << QStringLiteral("  ") << folder << u'\n';
}

void Change(ClientFileUse use, const QString& verb, const QString& folder, SettingsStore& settings,
            const QString& programFolder, AdminConsole& console)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    QStringList folders = CurrentFolders(use, settings, programFolder);
    if (verb == QLatin1String("add")) {
        // Adding a folder that is already listed changes nothing and writes nothing. A folder that
        // does not exist yet is still added, with a warning.
        if (folders.contains(absolute))
            return;
        if (!QFileInfo(absolute).isDir())
            console.Warn(
                QStringLiteral("%1 is no folder yet; it allows nothing until it is").arg(absolute));
        folders << absolute;
    } else if (!folders.removeOne(absolute)) {
        throw CommandFailure(
            QStringLiteral("%1 is not among the %2 folders").arg(absolute, ClientFileUseName(use)));
    }
    // Any error from writing the settings becomes a CommandFailure that carries its message.
    try {
        WriteClientFolders(settings, use, folders);
    } catch (const std::exception& error) {
        throw CommandFailure(QString::fromUtf8(error.what()));
    }
}

} // namespace

void OpcFoldersCommand(const QStringList& arguments, SettingsStore& settings,
                       const QString& programFolder, AdminConsole& console)
{
    if (arguments.isEmpty()) {
        Print(ClientFileUse::Template, settings, programFolder, console);
        Print(ClientFileUse::Export, settings, programFolder, console);
        return;
    }
    // An unknown first word is a UsageError whatever follows it. default takes no folder; add and
    // remove take exactly one, and it must not be empty.
    const std::optional<ClientFileUse> use = UseFromName(arguments[0]);
    const QString verb = arguments.value(1);
    if (!use)
        throw UsageError(Usage);
    if (verb == QLatin1String("default") && arguments.size() == 2)
        ResetClientFolders(settings, *use);
    else if ((verb == QLatin1String("add") || verb == QLatin1String("remove")) &&
             arguments.size() == 3 && !arguments[2].isEmpty())
        Change(*use, verb, arguments[2], settings, programFolder, console);
    else
        throw UsageError(Usage);
}
