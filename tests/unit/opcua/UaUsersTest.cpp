/*
 * Tests the password store for OPC UA users, backed by a file settings store in a temporary
 * folder. HashPassword and VerifyPassword make and check digests. AddUaUser and RemoveUaUser write
 * and delete one key per user, and a UaUsers built on the same store lists, finds and checks
 * users. The fixture reads the raw stored digest back so tests can show that no plain password
 * reaches the store. The last test shows that an unknown name is checked against a digest of the
 * same strength as a real user's.
 */
#include "UaUsers.h"

#include "FileSettingsStore.h"
#include "QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UaUsersTest : public ::testing::Test {
protected:
    // Reads the Password value of a user's key straight from the store, past UaUsers; a missing
    // key gives an empty string.
    QString StoredHash(const QString& name) const
    {
        return settings
            .ReadString(QStringLiteral("\\Software\\Taskvane\\OpcUa\\Users\\") + name,
                        QStringLiteral("Password"))
            .value_or(QString());
    }

    // Declared before settings, so the folder exists when the store is built from its path and is
    // removed only after the store is gone.
    QTemporaryDir folder;
    FileSettingsStore settings{folder.path()};
};

} // namespace

TEST_F(UaUsersTest, PasswordsAreKeptAsSaltedSlowDigestsOnly)
{
    // Two digests of one password with 1000 iterations each; the count is written into the prefix,
    // and a fresh salt per call makes the two differ.
    const QString first = HashPassword("секрет", 1000);
    const QString second = HashPassword("секрет", 1000);
    EXPECT_TRUE(first.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_NE(first, second); // salted
    EXPECT_FALSE(first.contains(QStringLiteral("секрет")));
    // The wrong password differs only in the case of its first letter, and the check must still
    // fail.
    EXPECT_TRUE(VerifyPassword("секрет", first));
    EXPECT_FALSE(VerifyPassword("Секрет", first));
    EXPECT_FALSE(VerifyPassword("", first));
    // Records that are not ours, or that would make a check run for ages.
    for (const char* broken :
         {"", "plain", "pbkdf2-sha256$1000$c2FsdA==", "md5$1$c2FsdA==$AAAA",
          "pbkdf2-sha256$0$c2FsdA==$AAAA", "pbkdf2-sha256$99999999$c2FsdA==$AAAA"})
        EXPECT_FALSE(VerifyPassword("секрет", QString::fromLatin1(broken))) << broken;
}

TEST_F(UaUsersTest, UsersAreAddedCheckedListedAndRemoved)
{
    // A Cyrillic name and a dotted Latin name, each with its own password and role.
    AddUaUser(settings, QStringLiteral("оператор"), "one", UaRole::Operate);
    AddUaUser(settings, QStringLiteral("scada.reader"), "two", UaRole::Read);
    EXPECT_FALSE(StoredHash(QStringLiteral("оператор")).contains(QStringLiteral("one")));
    // users is built once and checked again after later AddUaUser and RemoveUaUser calls, so the
    // test expects Check and List to see later changes to the store.
    const UaUsers users(settings);
    ASSERT_EQ(users.List().size(), 2u);
    // The expected order puts the Latin name before the Cyrillic one.
    EXPECT_EQ(users.List()[0].name, QStringLiteral("scada.reader"));
    EXPECT_EQ(users.List()[0].role, UaRole::Read);

    const std::optional<UaUser> operatorUser = users.Check(QStringLiteral("оператор"), "one");
    ASSERT_TRUE(operatorUser);
    EXPECT_EQ(operatorUser->role, UaRole::Operate);
    EXPECT_FALSE(users.Check(QStringLiteral("оператор"), "two"));
    EXPECT_FALSE(users.Check(QStringLiteral("nobody"), "one"));

    // Adding again changes the password and the role.
    AddUaUser(settings, QStringLiteral("оператор"), "three", UaRole::Read);
    EXPECT_FALSE(users.Check(QStringLiteral("оператор"), "one"));
    EXPECT_EQ(users.Check(QStringLiteral("оператор"), "three")->role, UaRole::Read);

    // The result tells whether a user was there: true the first time, false once the name is gone.
    EXPECT_TRUE(RemoveUaUser(settings, QStringLiteral("оператор")));
    EXPECT_FALSE(RemoveUaUser(settings, QStringLiteral("оператор")));
    EXPECT_FALSE(users.Check(QStringLiteral("оператор"), "three"));
    EXPECT_EQ(users.List().size(), 1u);
}

TEST_F(UaUsersTest, NamesThatCouldReachOtherKeysAreRefused)
{
    // Empty, hidden, containing a separator, "..", a space or a quote. Each is refused by
    // ValidName and makes AddUaUser throw. Each also never passes Check, since nothing was stored.
    for (const char* name : {"", ".hidden", "a\\b", "a/b", "..", "with space", "x\"y"}) {
        EXPECT_FALSE(UaUsers::ValidName(QString::fromUtf8(name))) << name;
        EXPECT_THROW(AddUaUser(settings, QString::fromUtf8(name), "pw", UaRole::Read),
                     std::invalid_argument);
        EXPECT_FALSE(UaUsers(settings).Check(QString::fromUtf8(name), "pw"));
    }
    // 65 characters are refused, while letters of any script with digits, underscore, hyphen and
    // dot are accepted.
    EXPECT_FALSE(UaUsers::ValidName(QString(65, u'a')));
    EXPECT_TRUE(UaUsers::ValidName(QStringLiteral("Оператор_1-2.x")));
    // An empty password is refused just as a bad name is.
    EXPECT_THROW(AddUaUser(settings, QStringLiteral("empty"), "", UaRole::Read),
                 std::invalid_argument);
}

// A name that is no user's costs the same key derivation as a user's, so the
// time a login takes tells no names.
TEST_F(UaUsersTest, UnknownNamesAreCheckedAgainstADigestOfTheSameStrength)
{
    AddUaUser(settings, QStringLiteral("operator"), "пароль", UaRole::Operate);
    // Written by hand, as a Windows copy might leave a user without a role.
    settings.WriteString(QStringLiteral("\\Software\\Taskvane\\OpcUa\\Users\\norole"),
                         QStringLiteral("Password"), HashPassword("пароль", 1000));
    const UaUsers users(settings);
    // Splits a digest at '$' into scheme, iteration count and the decoded lengths of salt and
    // digest. Two digests can then be compared for strength without comparing their secret parts.
    const auto parameters = [](const QString& digest) {
        const QStringList parts = digest.split(u'$');
        return std::make_tuple(parts.value(0), parts.value(1),
                               QByteArray::fromBase64(parts.value(2).toLatin1()).size(),
                               QByteArray::fromBase64(parts.value(3).toLatin1()).size());
    };
    // AddUaUser was given no count, so the stored digest uses DefaultPasswordIterations.
    const UaUsers::Login known = users.Find(QStringLiteral("operator"));
    ASSERT_TRUE(known.user);
    EXPECT_EQ(known.digest, StoredHash(QStringLiteral("operator")));
    EXPECT_EQ(std::get<1>(parameters(known.digest)), QString::number(DefaultPasswordIterations));

    // A missing key, a key without a role, a name with path parts, and the empty name. Each gets
    // the shared unknown-user digest, whose scheme, count and lengths equal the real user's.
    for (const QString& unknown : {QStringLiteral("nobody"), QStringLiteral("norole"),
                                   QStringLiteral("../operator"), QString()}) {
        const UaUsers::Login login = users.Find(unknown);
        EXPECT_FALSE(login.user) << unknown.toStdString();
        EXPECT_EQ(login.digest, UaUsers::UnknownUserDigest());
        EXPECT_EQ(parameters(login.digest), parameters(known.digest));
        EXPECT_FALSE(users.Check(unknown, "пароль"));
    }
    // Nothing any password derives matches it, not even an empty one.
    EXPECT_FALSE(VerifyPassword("", UaUsers::UnknownUserDigest()));
    // The real user still logs in after the unknown names were tried.
    EXPECT_TRUE(users.Check(QStringLiteral("operator"), "пароль"));
}
