#pragma once

#include "MailSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

// What became of one attempt to hand a message to the mail server.
struct SmtpResult {
    bool sent = false;
    // The server refused for good (a 5xx reply): trying again cannot help.
    bool refused = false;
    // Why it was not sent: libcurl's words and the server's last reply line.
    QString reply = {};
};

// Hands a composed message to the account's server through libcurl's SMTP:
// the TLS the account asks for with the peer's certificate and host name
// checked (against its CA file when it names one), a login when it has a
// user, and given up after the account's timeout. `cancel` set from another
// thread ends the attempt early. Never logs or returns the password.
SmtpResult SendSmtp(const MailAccount& account, const QStringList& recipients,
                    const QByteArray& message, const std::atomic<bool>* cancel = nullptr);
