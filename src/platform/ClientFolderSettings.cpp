#include "ClientFolderSettings.h"

#include "SettingsStore.h"

#include <QDir>
#include <stdexcept>

namespace {

// The OPC UA server's key: the folders belong to what its clients may do.
const QString Key = QStringLiteral("\\Software\\Taskvane\\OpcUa");

QString ValueName(ClientFileUse use)
{
    return use == ClientFileUse::Template ? QStringLiteral("TemplateFolders")
                                          : QStringLiteral("ExportFolders");
}

} // namespace

std::optional<QStringList> ReadClientFolders(const SettingsStore& settings, ClientFileUse use)
{
    const std::optional<QString> value = settings.ReadString(Key, ValueName(use));
    if (!value)
        return std::nullopt;
    return value->split(u'\n', Qt::SkipEmptyParts);
}

void WriteClientFolders(SettingsStore& settings, ClientFileUse use, const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (!QDir::isAbsolutePath(folder) || folder.contains(u'\n') || folder.contains(u'\r'))
            throw std::invalid_argument(
                QStringLiteral("\"%1\" is no absolute folder path").arg(folder).toStdString());
    }
    settings.WriteString(Key, ValueName(use), folders.join(u'\n'));
}

bool ResetClientFolders(SettingsStore& settings, ClientFileUse use)
{
    return settings.DeleteValue(Key, ValueName(use));
}

QString ClientFileUseName(ClientFileUse use)
{
    return use == ClientFileUse::Template ? QStringLiteral("template") : QStringLiteral("export");
}
