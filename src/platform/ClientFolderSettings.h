#pragma once

#include "ClientFileUse.h"

#include <QString>
#include <QStringList>
#include <optional>

class SettingsStore;

// The folders the administrator allows OPC clients to name files in, kept
// in the OPC UA server's key "\Software\Taskvane\OpcUa" as the values
// "TemplateFolders" and "ExportFolders", one folder a line. A value that is
// absent leaves the default in force; an empty one allows no folder.
std::optional<QStringList> ReadClientFolders(const SettingsStore& settings, ClientFileUse use);
// Throws std::invalid_argument for a folder that is not absolute or holds a line break.
void WriteClientFolders(SettingsStore& settings, ClientFileUse use, const QStringList& folders);
// Back to the default; false when it was in force already.
bool ResetClientFolders(SettingsStore& settings, ClientFileUse use);

// "template" and "export", as the administrator's tool names the lists.
QString ClientFileUseName(ClientFileUse use);
