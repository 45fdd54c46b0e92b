#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class SettingsStore;

// What a logged-in user may do: read browses, reads and subscribes;
// operate also writes (and so runs tasks).
enum class UaRole { Read, Operate };

QString RoleName(UaRole role);
std::optional<UaRole> RoleFromName(const QString& name);

struct UaUser {
    QString name;
    UaRole role = UaRole::Read;
};

// The OPC UA users, one settings store key each under
// "\Software\Taskvane\OpcUa\Users": the value "Role" and the value
// "Password", a salted PBKDF2-HMAC-SHA256 digest, never the password.
class UaUsers {
public:
    explicit UaUsers(const SettingsStore& settings) : settings_(settings) {}

    std::vector<UaUser> List() const;
    // The user when the password is the user's. Takes as long for a name
    // that is no user's: the password is then checked against a digest of
    // the same strength that nothing matches.
    std::optional<UaUser> Check(const QString& name, const QByteArray& password) const;

    // The digest a login of that name is checked against, and the user it
    // logs in; no user and UnknownUserDigest for a name that is none.
    struct Login {
        QString digest;
        std::optional<UaUser> user;
    };
    Login Find(const QString& name) const;
    static const QString& UnknownUserDigest();

    // Letters, digits, ".", "_" and "-", at most 64, not starting with ".".
    static bool ValidName(const QString& name);

private:
    const SettingsStore& settings_;
};

// The administrator's part: adds the user or changes its password and role.
// Throws std::invalid_argument for a name that cannot be a user's or an empty
// password, and std::runtime_error when the store refuses.
void AddUaUser(SettingsStore& settings, const QString& name, const QByteArray& password,
               UaRole role);
bool RemoveUaUser(SettingsStore& settings, const QString& name);

// "pbkdf2-sha256$<iterations>$<salt>$<digest>" with base64 salt and digest.
constexpr int DefaultPasswordIterations = 310000;
QString HashPassword(const QByteArray& password, int iterations = DefaultPasswordIterations);
bool VerifyPassword(const QByteArray& password, const QString& hash);
