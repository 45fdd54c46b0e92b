#include "MailSettings.h"

#include "SettingsStore.h"

QString MailSecurityName(MailSecurity security)
{
    switch (security) {
    case MailSecurity::StartTls:
        return QStringLiteral("starttls");
    case MailSecurity::Tls:
        return QStringLiteral("tls");
    case MailSecurity::None:
        return QStringLiteral("none");
    }
    return {};
}

std::optional<MailSecurity> MailSecurityFromName(const QString& name)
{
    for (const MailSecurity security :
         {MailSecurity::StartTls, MailSecurity::Tls, MailSecurity::None}) {
        if (name.compare(MailSecurityName(security), Qt::CaseInsensitive) == 0)
            return security;
    }
    return std::nullopt;
}

MailAccount ReadMailAccount(const SettingsStore& settings)
{
    MailAccount account;
    if (!settings.KeyExists(MailKey))
        return account;
    const auto value = [&](const char* name) {
        return settings.ReadString(MailKey, QLatin1String(name)).value_or(QString());
    };
    // A number that cannot be read keeps its default rather than stopping delivery.
    const auto number = [&](const char* name, int fallback, int least) {
        bool ok = false;
        const int read = value(name).toInt(&ok);
        return ok && read >= least ? read : fallback;
    };
    account.host = value("Host");
    account.port = number("Port", account.port, 1);
    account.security = MailSecurityFromName(value("Security")).value_or(account.security);
    account.user = value("User");
    account.password = value("Password");
    account.from = value("From");
    account.caFile = value("CaFile");
    account.retries = number("Retries", account.retries, 0);
    account.retryPause =
        std::chrono::seconds(number("RetryPause", static_cast<int>(account.retryPause.count()), 1));
    account.timeout =
        std::chrono::seconds(number("Timeout", static_cast<int>(account.timeout.count()), 1));
    return account;
}

void WriteMailAccount(SettingsStore& settings, const MailAccount& account)
{
    settings.DeleteKey(MailKey);
    settings.CreateKey(MailKey);
    const auto write = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            settings.WriteString(MailKey, QLatin1String(name), value);
    };
    write("Host", account.host);
    write("Port", QString::number(account.port));
    write("Security", MailSecurityName(account.security));
    write("User", account.user);
    write("Password", account.password);
    write("From", account.from);
    write("CaFile", account.caFile);
    write("Retries", QString::number(account.retries));
    write("RetryPause", QString::number(account.retryPause.count()));
    write("Timeout", QString::number(account.timeout.count()));
}
