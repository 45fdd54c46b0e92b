#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

const QString ConfigurationFileName = QStringLiteral("taskvane.cr");

QString Absolute(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// Installed programs live in <prefix>/bin with their data in <prefix>/share/taskvane.
bool IsInstallationBin(const QString& folder)
{
    return QFileInfo(QDir(folder).filePath(QStringLiteral("../share/taskvane"))).isDir();
}

bool IsPortableCopy(const QString& folder)
{
    if (QFileInfo::exists(QDir(folder).filePath(ConfigurationFileName)))
        return true;
    return QFileInfo(folder).isWritable() && !IsInstallationBin(folder);
}

} // namespace

QString ExecutablePath()
{
    // Works before a QCoreApplication exists, unlike applicationFilePath().
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absoluteFilePath();
}

ProgramFolderChoice ChooseProgramFolder(const ProgramFolderInputs& inputs)
{
    if (!inputs.taskvaneHome.isEmpty())
        return {Absolute(inputs.taskvaneHome), ProgramFolderSource::Environment};
    if (IsPortableCopy(inputs.executableFolder))
        return {Absolute(inputs.executableFolder), ProgramFolderSource::Executable};
    // XDG has a relative XDG_DATA_HOME ignored, as if it were unset.
    const QString dataHome = QDir::isAbsolutePath(inputs.dataHome)
                                 ? inputs.dataHome
                                 : QDir(inputs.homeFolder).filePath(QStringLiteral(".local/share"));
    return {Absolute(QDir(dataHome).filePath(QStringLiteral("taskvane"))),
            ProgramFolderSource::UserData};
}

ProgramFolderChoice PrepareProgramFolder(const ProgramFolderInputs& inputs)
{
    const ProgramFolderChoice choice = ChooseProgramFolder(inputs);
    if (choice.source == ProgramFolderSource::UserData && !QFileInfo::exists(choice.folder)) {
        // The configuration and the logs are the user's own business.
        const QString parent = QFileInfo(choice.folder).absolutePath();
        if (QDir().mkpath(parent))
            QDir().mkdir(choice.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return choice;
}

ProgramFolderChoice ProgramFolderOfProcess()
{
    return PrepareProgramFolder({qEnvironmentVariable("TASKVANE_HOME"),
                                 QFileInfo(ExecutablePath()).absolutePath(),
                                 qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath()});
}

QString ProgramFolder()
{
    return ProgramFolderOfProcess().folder;
}

QStringList ApplyProgramFolderOption(const QStringList& arguments)
{
    const QString name = QLatin1String(ProgramFolderOptionName);
    QStringList rest;
    QString folder;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(name + u'=')) {
            folder = argument.sliced(name.size() + 1);
        } else if (argument == name) {
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(name.toStdString() + " needs a folder");
            folder = arguments[++i];
        } else {
            rest << argument;
            continue;
        }
        if (folder.isEmpty())
            throw std::invalid_argument(name.toStdString() + " needs a folder");
    }
    if (!folder.isEmpty())
        qputenv("TASKVANE_HOME", Absolute(folder).toLocal8Bit());
    return rest;
}
