#pragma once

#include <QStringList>

// Files and folders this process creates are readable by the user only: the
// configuration, the settings store, logs, crash reports and pki/ hold
// secrets or what an attacker would want to change. The session's own umask
// is kept first in ExportUmaskVariable, unless that already holds one, so
// that this process and the processes it starts give files for other people
// the user's normal mode.
void MakeNewFilesPrivate();

// The umask for exported and printed reports, in octal ("022").
inline constexpr char ExportUmaskVariable[] = "TASKVANE_EXPORT_UMASK";

// The mode of a new file meant for other people: 0666 less the umask in
// ExportUmaskVariable, or less this process's own umask without one.
unsigned SharedFileMode();

// Makes `folder` and the folders above it that are missing, each with the
// mode of a folder meant for other people (0777 less the umask in
// ExportUmaskVariable), so that reports exported into them stay readable
// where the user's files are. False with the system's reason when it cannot.
bool MakeSharedFolders(const QString& folder, QString* error);

// Takes every permission of the group and of others from each path that
// exists and, for a folder, from everything inside it (links are not
// followed). Returns the paths that were changed, for the log.
QStringList TightenPrivateFiles(const QStringList& paths);
