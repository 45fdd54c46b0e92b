#pragma once

#include "ConnectionDefinition.h"

#include <QString>
#include <QStringList>
#include <optional>

class SettingsStore;

// Named database connections in the settings store, one key each under
// ConnectionsKey, with the values Driver, Database, Host, Port, User and
// Password. Names are compared without regard to letter case.
inline const QString ConnectionsKey = QStringLiteral("\\Software\\Taskvane\\Connections");

// Why the text cannot name a connection; empty when it can.
QString ConnectionNameProblem(const QString& name);

std::optional<TConnectionDefinition> ReadConnection(const SettingsStore& settings,
                                                    const QString& name);
// Replaces a connection of that name. Throws std::runtime_error when it cannot be stored.
void WriteConnection(SettingsStore& settings, const QString& name,
                     const TConnectionDefinition& connection);
// False when there was no such connection.
bool RemoveConnection(SettingsStore& settings, const QString& name);
QStringList ConnectionNames(const SettingsStore& settings);
