/*
 * Parses the arguments of the mail command and reads, writes, prints or tests the SMTP account
 * kept in the settings. MailCommand dispatches on the first argument. set builds a complete
 * MailAccount with ParseAccount and writes it over the stored one, while show and test read the
 * stored account. Mistakes on the command line become UsageError, with WrongUse giving the whole
 * synopsis. A failure to read the CA file, an empty password or a server that refuses becomes
 * CommandFailure.
 */
#include "MailCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "MailAddress.h"
#include "MailMessage.h"
#include "MailSettings.h"
#include "PasswordInput.h"
#include "SmtpTransfer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

namespace {

[[noreturn]] void WrongUse()
{
    throw UsageError(
        QStringLiteral("usage: taskvane-admin mail %1").arg(QLatin1String(MailSynopsis)));
}

// Accepts whole numbers from least to most, both ends included. Text that is no integer, or out of
// range (such as "0" for --port), is a UsageError that names the option and its range.
int Number(const QString& option, const QString& text, int least, int most)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < least || number > most)
        throw UsageError(QStringLiteral("%1 \"%2\" is no number from %3 to %4")
                             .arg(option, text)
                             .arg(least)
                             .arg(most));
    return number;
}

MailAccount ParseAccount(const QStringList& arguments)
{
    MailAccount account;
    std::optional<int> port;
    // Options may come in any order, and a repeated option keeps its last value. The value lambda
    // moves i onto the option's value, so the loop's ++i lands on the next option; a value missing
    // at the end is a UsageError.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        const auto value = [&]() -> QString {
            if (++i >= arguments.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(option));
            return arguments[i];
        };
        if (option == u"--host") {
            account.host = value();
        } else if (option == u"--port") {
            port = Number(option, value(), 1, 65535);
        } else if (option == u"--security") {
            const QString name = value();
            const std::optional<MailSecurity> security = MailSecurityFromName(name);
            if (!security)
                throw UsageError(
                    QStringLiteral("--security \"%1\" is none of starttls, tls, none").arg(name));
            account.security = *security;
        } else if (option == u"--user") {
            account.user = value();
        } else if (option == u"--from") {
            account.from = value();
        } else if (option == u"--ca-file") {
            account.caFile = QFileInfo(value()).absoluteFilePath();
        } else if (option == u"--retries") {
            account.retries = Number(option, value(), 0, 100);
        } else if (option == u"--retry-pause") {
            account.retryPause = std::chrono::seconds(Number(option, value(), 1, 86400));
        } else if (option == u"--timeout") {
            account.timeout = std::chrono::seconds(Number(option, value(), 1, 3600));
        } else {
            throw UsageError(QStringLiteral("mail set knows no option \"%1\"").arg(option));
        }
    }
    // --host and --from are the only required options; without either, the synopsis is shown.
    if (account.host.isEmpty() || account.from.isEmpty())
        WrongUse();
    if (!IsMailAddress(account.from))
        throw UsageError(QStringLiteral("--from \"%1\" is no mail address").arg(account.from));
    // Readability is checked on the absolute path made above, before anything is written.
    if (!account.caFile.isEmpty() && !QFileInfo(account.caFile).isReadable())
        throw CommandFailure(QStringLiteral("cannot read the CA file %1").arg(account.caFile));
    // Without --port, the port follows the security: 465 for tls, and 587 for starttls and for
    // none. The security is the one given by --security, or MailAccount's own value otherwise.
    account.port = port.value_or(account.security == MailSecurity::Tls ? 465 : 587);
    // The password is asked for only with --user, and only after every other check has passed, so
    // a wrong command line never prompts. A user with an empty password is refused.
    if (!account.user.isEmpty()) {
        account.password = ReadPassword(QStringLiteral("Password: "));
        if (account.password.isEmpty())
            throw CommandFailure(QStringLiteral("the password is empty"));
    }
    return account;
}

void Show(const MailAccount& account, AdminConsole& console)
{
    // An account that is not Configured prints a hint in place of the settings.
    if (!account.Configured()) {
        console.out << QStringLiteral("no mail account: taskvane-admin mail set\n");
        return;
    }
    // The password shows only as "set" or "none"; retry-pause and timeout print as counts of
    // seconds.
    const QList<std::pair<QString, QString>> lines{
        {QStringLiteral("host"), account.host},
        {QStringLiteral("port"), QString::number(account.port)},
        {QStringLiteral("security"), MailSecurityName(account.security)},
        {QStringLiteral("user"), account.user},
        {QStringLiteral("password"),
         account.password.isEmpty() ? QStringLiteral("none") : QStringLiteral("set")},
        {QStringLiteral("from"), account.from},
        {QStringLiteral("ca-file"),
         account.caFile.isEmpty() ? QStringLiteral("the system's") : account.caFile},
        {QStringLiteral("retries"), QString::number(account.retries)},
        {QStringLiteral("retry-pause"), QString::number(account.retryPause.count())},
        {QStringLiteral("timeout"), QString::number(account.timeout.count())},
    };
    for (const auto& [name, value] : lines)
        console.out << name << u'\t' << value << u'\n';
}

// The address is checked before the account, so a bad address is a UsageError even when no account
// is set. The message goes to that one address, carries the current time and names this machine. A
// refusal becomes a CommandFailure that carries the server's reply.
void Test(const QString& address, const MailAccount& account, AdminConsole& console)
{
    if (!IsMailAddress(address))
        throw UsageError(QStringLiteral("\"%1\" is no mail address").arg(address));
    if (!account.Configured())
        throw CommandFailure(QStringLiteral("no mail account: taskvane-admin mail set"));
    const QByteArray message =
        ComposeMail({account.from,
                     {address},
                     QStringLiteral("Taskvane: test message"),
                     QStringLiteral("This message was sent by taskvane-admin mail test on %1.")
                         .arg(QSysInfo::machineHostName())},
                    QDateTime::currentDateTime());
    const SmtpResult result = SendSmtp(account, {address}, message);
    if (!result.sent)
        throw CommandFailure(QStringLiteral("not sent: %1").arg(result.reply));
    console.out << QStringLiteral("sent to %1: %2\n").arg(address, result.reply);
}

} // namespace

void MailCommand(const QStringList& arguments, SettingsStore& settings, AdminConsole& console)
{
    // With no arguments, value(0) gives an empty string that matches no action and so reaches
    // WrongUse. set passes every remaining argument on, show takes none and test exactly one
    // address.
    const QString action = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (action == u"set") {
        WriteMailAccount(settings, ParseAccount(rest));
    } else if (action == u"show" && rest.isEmpty()) {
        Show(ReadMailAccount(settings), console);
    } else if (action == u"test" && rest.size() == 1) {
        Test(rest.first(), ReadMailAccount(settings), console);
    } else {
        WrongUse();
    }
}
