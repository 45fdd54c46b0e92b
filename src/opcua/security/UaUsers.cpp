/*
 * Keeps the OPC UA users in the settings store, one key per name below UsersKey, holding a role
 * name and a salted PBKDF2-HMAC-SHA256 digest. HashPassword draws a fresh 16-byte salt on every
 * call, so equal passwords give different strings. VerifyPassword parses a stored string, refuses
 * malformed or oversized parameters, and compares digests in constant time. When the name is no
 * user's, Check verifies against UnknownUserDigest, so unknown names still cost a derivation.
 * Names pass ValidName before they become part of a key path, and entries with an invalid name or
 * unknown role are skipped.
 */
#include "UaUsers.h"

#include "SettingsStore.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace {

const QString UsersKey = QStringLiteral("\\Software\\Taskvane\\OpcUa\\Users");
const QString RoleValue = QStringLiteral("Role");
const QString PasswordValue = QStringLiteral("Password");
constexpr int SaltLength = 16;
constexpr int DigestLength = 32;
// Enough to slow guessing, few enough that a stored digest cannot make a login hang.
constexpr int MaxIterations = 10000000;

// Always 32 bytes of output. It throws rather than returning a partial digest.
QByteArray Pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray digest(DigestLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), DigestLength,
                          reinterpret_cast<unsigned char*>(digest.data())) != 1)
        throw std::runtime_error("OpenSSL: PBKDF2");
    return digest;
}

QString KeyOf(const QString& name)
{
    // ValidName admits no backslash, so a checked name always stays one key below UsersKey.
    return UsersKey + u'\\' + name;
}

} // namespace

QString RoleName(UaRole role)
{
    return role == UaRole::Operate ? QStringLiteral("operate") : QStringLiteral("read");
}

std::optional<UaRole> RoleFromName(const QString& name)
{
    if (name == QLatin1String("read"))
        return UaRole::Read;
    if (name == QLatin1String("operate"))
        return UaRole::Operate;
    return std::nullopt;
}

QString HashPassword(const QByteArray& password, int iterations)
{
    QByteArray salt(SaltLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltLength) != 1)
        throw std::runtime_error("OpenSSL: random salt");
    // A 16-byte salt is 24 base64 characters and a 32-byte digest is 44, e.g.
    // "pbkdf2-sha256$310000$" followed by those two fields.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Pbkdf2(password, salt, iterations).toBase64()));
}

bool VerifyPassword(const QByteArray& password, const QString& hash)
{
    const QStringList parts = hash.split(u'$');
    // Exactly four fields are needed, so an unknown scheme or any extra "$" is refused.
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // The iteration bound keeps a stored string from making one check run for very long. The
    // digest must decode to exactly 32 bytes to be comparable.
    if (!ok || iterations < 1 || iterations > MaxIterations || salt.isEmpty() ||
        expected.size() != DigestLength)
        return false;
    const QByteArray digest = Pbkdf2(password, salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(digest.constData(), expected.constData(), DigestLength) == 0;
}

bool UaUsers::ValidName(const QString& name)
{
    // size counts UTF-16 code units, and isLetterOrNumber also accepts non-ASCII letters and
    // digits.
    if (name.isEmpty() || name.size() > 64 || name.startsWith(u'.'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-';
    });
}

void AddUaUser(SettingsStore& settings, const QString& name, const QByteArray& password,
               UaRole role)
{
    if (!UaUsers::ValidName(name))
        throw std::invalid_argument("a user name is letters, digits, \".\", \"_\" and \"-\"");
    if (password.isEmpty())
        throw std::invalid_argument("the password is empty");
    // The password is written before the role. A key that has a password but no valid role is
    // neither listed nor found.
    settings.WriteString(KeyOf(name), PasswordValue, HashPassword(password));
    settings.WriteString(KeyOf(name), RoleValue, RoleName(role));
}

bool RemoveUaUser(SettingsStore& settings, const QString& name)
{
    // An invalid name returns false without touching the store.
    return UaUsers::ValidName(name) && settings.DeleteKey(KeyOf(name));
}

std::vector<UaUser> UaUsers::List() const
{
    std::vector<UaUser> users;
    for (const QString& name : settings_.SubKeys(UsersKey)) {
        const std::optional<UaRole> role =
            RoleFromName(settings_.ReadString(KeyOf(name), RoleValue).value_or(QString()));
        if (ValidName(name) && role)
            users.push_back({name, *role});
    }
    // Sorted by QString's comparison of UTF-16 code units, so the result does not depend on the
    // store's order.
    std::sort(users.begin(), users.end(),
              [](const UaUser& a, const UaUser& b) { return a.name < b.name; });
    return users;
}

UaUsers::Login UaUsers::Find(const QString& name) const
{
    if (ValidName(name)) {
        const std::optional<QString> hash = settings_.ReadString(KeyOf(name), PasswordValue);
        const std::optional<UaRole> role =
            RoleFromName(settings_.ReadString(KeyOf(name), RoleValue).value_or(QString()));
        if (hash && role)
            return {*hash, UaUser{name, *role}};
    }
    // Any name that is invalid, or lacks a hash or role, is treated alike.
    return {UnknownUserDigest(), std::nullopt};
}

std::optional<UaUser> UaUsers::Check(const QString& name, const QByteArray& password) const
{
    const Login login = Find(name);
    // Derived for unknown users too, so that the time taken tells no names.
    const bool matches = VerifyPassword(password, login.digest);
    return matches ? login.user : std::nullopt;
}

// The first call pays one full derivation. If it throws, the static is not initialized and the
// next call tries again.
const QString& UaUsers::UnknownUserDigest()
{
    // A random password nobody knows, at the iterations a new user gets.
    static const QString digest = [] {
        QByteArray secret(DigestLength, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), DigestLength) != 1)
            throw std::runtime_error("OpenSSL: random password");
        return HashPassword(secret);
    }();
    return digest;
}
