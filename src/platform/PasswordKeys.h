#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// A password is valid when the settings hold the key "\Software\Hashs\<digest>",
// the digest being the MD5 of the password's windows-1251 bytes in 32
// upper-case hexadecimal digits. Only digests are ever stored.
inline const QString PasswordKeysRoot = QStringLiteral("\\Software\\Hashs");

QString PasswordDigestHex(const QString& password);
bool IsPasswordValid(const SettingsStore& settings, const QString& password);
// Throws std::runtime_error when the key cannot be created.
void AddPassword(SettingsStore& settings, const QString& password);
// False when the password had no key.
bool RemovePassword(SettingsStore& settings, const QString& password);
QStringList PasswordDigests(const SettingsStore& settings);
