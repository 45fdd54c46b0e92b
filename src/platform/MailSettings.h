#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

class SettingsStore;

// How the connection to the mail server is protected.
enum class MailSecurity : std::uint8_t {
    StartTls, // plain connection upgraded by STARTTLS, which must succeed
    Tls,      // TLS from the first byte (usually port 465)
    None,     // no encryption at all
};

// "starttls", "tls", "none".
QString MailSecurityName(MailSecurity security);
std::optional<MailSecurity> MailSecurityFromName(const QString& name);

// The SMTP account that delivers the tasks' mail, in the settings store under
// MailKey. The password is kept as given, since the server needs it, in the
// owner-only store, and is never logged or printed.
struct MailAccount {
    static constexpr int DefaultRetries = 3;
    static constexpr std::chrono::seconds DefaultRetryPause{60};
    static constexpr std::chrono::seconds DefaultTimeout{60};

    QString host = {};
    int port = 587;
    MailSecurity security = MailSecurity::StartTls;
    QString user = {}; // empty: no login
    QString password = {};
    QString from = {};
    QString caFile = {};          // empty: the system's certificate authorities
    int retries = DefaultRetries; // further attempts after the first failed one
    // Before the first retry; each further one waits twice as long.
    std::chrono::seconds retryPause = DefaultRetryPause;
    // An attempt that has not ended by then is given up.
    std::chrono::seconds timeout = DefaultTimeout;

    bool Configured() const { return !host.isEmpty() && !from.isEmpty(); }
    bool operator==(const MailAccount&) const = default;
};

inline const QString MailKey = QStringLiteral("\\Software\\Taskvane\\Mail");

// The defaults where nothing is stored; throws std::runtime_error when the
// store cannot be read.
MailAccount ReadMailAccount(const SettingsStore& settings);
// Replaces the stored account; throws std::runtime_error when it cannot be stored.
void WriteMailAccount(SettingsStore& settings, const MailAccount& account);
