#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Which files someone the program serves (an OPC client) may make it read or
// write: files inside the allowed folders, reached through no symbolic link
// or ".." that leaves them, and never one of the program's own: anything in
// the program folder outside its "reports" and "out" subfolders, or inside a
// protected folder (the settings store). Paths are judged as the file system
// resolves them now; a relative one is taken from the working folder, where
// the report generator, which inherits it, would take it from.
class AllowedFolders {
public:
    // Folders that do not exist allow nothing; a trailing separator is no matter.
    AllowedFolders(const QStringList& folders, const QString& programFolder,
                   const QStringList& protectedFolders, const QString& workingFolder);

    // The file a template path stands for, resolved: an existing regular file
    // that is allowed. Nothing when it is refused.
    std::optional<QString> Template(const QString& path) const;
    // The file an export path stands for, resolved: a file in an existing
    // allowed folder, absent or a regular file (a link is judged by its
    // target, a dangling one is refused). Nothing when it is refused.
    std::optional<QString> Export(const QString& path) const;

    // The folder, resolved, below which files are made under names not known
    // yet (any name, in new subfolders too): an existing allowed folder that
    // holds neither the program folder nor a protected one, nor a symbolic
    // link that leads out of the allowed folders, nowhere, or to a folder
    // holding one of those, since a name made later may reach any of them.
    // Empty: the working folder. Nothing when it is refused.
    std::optional<QString> ExportRoot(const QString& folder) const;

    // The allowed folders as they exist, resolved.
    const QStringList& Folders() const { return folders_; }

private:
    bool Allows(const QString& resolved) const;
    QString Absolute(const QString& path) const;

    QStringList folders_;
    QString programFolder_;
    QStringList programDataFolders_; // its reports/ and out/
    QStringList protectedFolders_;
    QString workingFolder_;
};

// The subfolders of the program folder meant for templates and for exports.
inline const QString ProgramTemplatesFolderName = QStringLiteral("reports");
inline const QString ProgramExportsFolderName = QStringLiteral("out");
