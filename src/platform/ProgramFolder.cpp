#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ExecutablePath()
{
    // Works before a QCoreApplication exists, unlike applicationFilePath().
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absoluteFilePath();
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("TASKVANE_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QFileInfo(ExecutablePath()).absolutePath();
}
