#include "PasswordKeys.h"

#include "Md5.h"
#include "SettingsStore.h"
#include "Windows1251.h"

namespace {

QString PasswordKey(const QString& password)
{
    return PasswordKeysRoot + QLatin1Char('\\') + PasswordDigestHex(password);
}

} // namespace

QString PasswordDigestHex(const QString& password)
{
    // The bytes a Windows copy hashes: its ANSI code page, "?" for what it lacks.
    QByteArray bytes;
    bytes.reserve(password.size());
    for (const QChar c : password)
        bytes += ToWindows1251(c.unicode()).value_or('?');
    return DigestToHex(DigestOfText(bytes));
}

bool IsPasswordValid(const SettingsStore& settings, const QString& password)
{
    return settings.KeyExists(PasswordKey(password));
}

void AddPassword(SettingsStore& settings, const QString& password)
{
    settings.CreateKey(PasswordKey(password));
}

bool RemovePassword(SettingsStore& settings, const QString& password)
{
    return settings.DeleteKey(PasswordKey(password));
}

QStringList PasswordDigests(const SettingsStore& settings)
{
    return settings.SubKeys(PasswordKeysRoot);
}
