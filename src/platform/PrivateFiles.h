#pragma once

#include <QStringList>

// Files and folders this process creates are readable by the user only: the
// configuration, the settings store, logs, crash reports and pki/ hold
// secrets or what an attacker would want to change.
void MakeNewFilesPrivate();

// Takes every permission of the group and of others from each path that
// exists and, for a folder, from everything inside it (links are not
// followed). Returns the paths that were changed, for the log.
QStringList TightenPrivateFiles(const QStringList& paths);
