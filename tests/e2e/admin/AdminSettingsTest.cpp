/*
 * End-to-end tests for the admin tool's password digest keys, language setting and OPC server
 * settings. They also cover failing on a settings store that cannot be read. Each test runs the
 * tool in an AdminSandbox and checks its output, exit codes and the settings store it writes.
 * Digest computes the expected key names independently of the tool, and List reads them back
 * through "password list". The listening test gives each case a fresh sandbox, so settings from
 * one case never affect another.
 */
#include "AdminSandbox.h"
#include "QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// This is the settings key under which the tool stores the chosen language's name as the
// "Language" value.
const QString LanguageKey = QStringLiteral("\\Software\\Quorix Reporter\\Resources");

// The digest key's name, computed apart from the program's own MD5.
QString Digest(const QString& password)
{
    // The hash is MD5 over the password's windows-1251 bytes, written as upper-case hex.
    return QString::fromLatin1(
        QCryptographicHash::hash(Windows1251(password), QCryptographicHash::Md5).toHex().toUpper());
}

class AdminSettingsTest : public testing::Test {
protected:
    QStringList List() const
    {
        return sandbox.Run({"password", "list"}).out.split(u'\n', Qt::SkipEmptyParts);
    }

    AdminSandbox sandbox;
};

TEST_F(AdminSettingsTest, PasswordDigestKeysAreAddedListedAndRemoved)
{
    const QString digest = QStringLiteral("749789E4982B0C563F6729AAC100A614");
    // The fixed literal pins the helper itself, so a broken Digest fails here before it can make
    // the tool's checks pass or fail wrongly.
    ASSERT_EQ(Digest(QStringLiteral("пароль")), digest);

    // The password arrives on standard input. Neither output stream may echo it, and success
    // leaves standard error empty.
    const AdminRun add = sandbox.Run({"password", "add"}, "пароль\n");
    EXPECT_EQ(add.exitCode, 0) << add.errorLines.join(u'\n');
    EXPECT_FALSE(add.out.contains(QStringLiteral("пароль")));
    EXPECT_TRUE(add.errorLines.isEmpty());
    // The key is named "\Software\Hashs\" plus the digest.
    EXPECT_TRUE(sandbox.Settings().KeyExists(QStringLiteral("\\Software\\Hashs\\") + digest));
    // This input has no line end and is still accepted as a whole password.
    ASSERT_EQ(sandbox.Run({"password", "add"}, "второй").exitCode, 0);
    EXPECT_EQ(List(), QStringList({digest, Digest(QStringLiteral("второй"))}));

    // The "\r\n" line end is stripped as well, so this matches the password added with "\n".
    const AdminRun remove = sandbox.Run({"password", "remove"}, "пароль\r\n");
    EXPECT_EQ(remove.exitCode, 0) << remove.errorLines.join(u'\n');
    EXPECT_EQ(List(), QStringList{Digest(QStringLiteral("второй"))});

    // Removing a password that is no longer stored fails with exit code 1 and one error line.
    const AdminRun again = sandbox.Run({"password", "remove"}, "пароль\n");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.errorLines.size(), 1);
}

TEST_F(AdminSettingsTest, OnlyTheLineEndIsStrippedFromThePassword)
{
    struct Case {
        QByteArray input;
        QString password;
    };
    // Leading and trailing spaces and a leading tab are kept, and only the first line of input is
    // read.
    for (const Case& c : {Case{" пароль \n", QStringLiteral(" пароль ")},
                          Case{"пароль\r\nпароль2\n", QStringLiteral("пароль")},
                          Case{"\tпароль", QStringLiteral("\tпароль")}}) {
        const AdminRun run = sandbox.Run({"password", "add"}, c.input);
        EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
        EXPECT_EQ(List(), QStringList{Digest(c.password)}) << c.input.toStdString();
        // Removing with the same input resets the store, so each case's List sees exactly one
        // digest.
        ASSERT_EQ(sandbox.Run({"password", "remove"}, c.input).exitCode, 0);
    }
}

TEST_F(AdminSettingsTest, RefusesPasswordsTaskvaneCouldNotCheck)
{
    // Each of these is refused with exit 1: no input, an empty line, a character windows-1251
    // cannot encode, and bytes that are not valid UTF-8.
    for (const QByteArray& input :
         {QByteArray(), QByteArray("\n"), QByteArray("пароль Ω\n"), QByteArray("\xFF\xFE\n")}) {
        const AdminRun run = sandbox.Run({"password", "add"}, input);
        EXPECT_EQ(run.exitCode, 1) << input.toStdString();
        EXPECT_EQ(run.errorLines.size(), 1) << input.toStdString();
    }
    EXPECT_TRUE(List().isEmpty());
}

TEST_F(AdminSettingsTest, LanguageIsSetAndShown)
{
    // An English.frc file in the program folder makes "English" a language with its file, so
    // setting it gives no warning.
    sandbox.WriteFile(QStringLiteral("program/English.frc"), "<Resources/>");
    EXPECT_EQ(sandbox.Run({"language"}).out, QStringLiteral("Russian (default)\n"))
        << "what Taskvane loads when no language is set";

    const AdminRun set = sandbox.Run({"language", "English"});

    EXPECT_EQ(set.exitCode, 0);
    EXPECT_TRUE(set.errorLines.isEmpty()) << set.errorLines.join(u'\n');
    EXPECT_EQ(sandbox.Settings().ReadString(LanguageKey, QStringLiteral("Language")),
              QStringLiteral("English"));
    EXPECT_EQ(sandbox.Run({"language"}).out, QStringLiteral("English\n"));
}

TEST_F(AdminSettingsTest, ALanguageWithoutItsFileIsSetWithAWarning)
{
    // No Deutsch.frc exists. The language is stored anyway, with one warning naming the missing
    // file.
    const AdminRun run = sandbox.Run({"language", "Deutsch"});

    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.errorLines.size(), 1);
    EXPECT_TRUE(run.errorLines[0].startsWith(QStringLiteral("taskvane-admin: warning: ")));
    EXPECT_TRUE(run.errorLines[0].contains(QStringLiteral("Deutsch.frc"))) << run.errorLines[0];
    EXPECT_EQ(sandbox.Settings().ReadString(LanguageKey, QStringLiteral("Language")),
              QStringLiteral("Deutsch"));
}

TEST_F(AdminSettingsTest, TheOpcEndpointIsShownAndSetOnlyToUsableValues)
{
    // These are the values shown when nothing has been set.
    const AdminRun defaults = sandbox.Run({"opc"});
    EXPECT_EQ(defaults.exitCode, 0);
    EXPECT_EQ(defaults.out,
              QStringLiteral("EndpointUrl: opc.tcp://127.0.0.1:4840\nListenAddress: 127.0.0.1\n"
                             "AllowNone: no\nAllowAnonymous: no\n"));

    EXPECT_EQ(sandbox.Run({"opc", "endpoint", "opc.tcp://plant-pc:4841"}).exitCode, 0);
    const AdminRun listen = sandbox.Run({"opc", "listen", "0.0.0.0"});
    EXPECT_EQ(listen.exitCode, 0);
    // Listening on every address before any user exists succeeds, but warns once on standard
    // error.
    EXPECT_EQ(listen.errorLines.size(), 1) << "a warning that no user can log in yet";
    EXPECT_EQ(sandbox.Run({"opc"}).out,
              QStringLiteral("EndpointUrl: opc.tcp://plant-pc:4841\nListenAddress: 0.0.0.0\n"
                             "AllowNone: no\nAllowAnonymous: no\n"));

    // A wrong scheme, an empty host, a host name given as listen address, an unknown subcommand
    // and a missing value are all unusable (exit 2), each with one error line.
    const struct {
        QStringList arguments;
        int exitCode;
    } refused[] = {{{"opc", "endpoint", "http://plant-pc:4841"}, 2},
                   {{"opc", "endpoint", "opc.tcp://"}, 2},
                   {{"opc", "listen", "plant-pc"}, 2},
                   {{"opc", "port", "4841"}, 2},
                   {{"opc", "endpoint"}, 2}};
    for (const auto& c : refused) {
        const AdminRun run = sandbox.Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(u' ');
        EXPECT_EQ(run.errorLines.size(), 1) << c.arguments.join(u' ');
    }
    EXPECT_EQ(sandbox.Run({"opc"}).out,
              QStringLiteral("EndpointUrl: opc.tcp://plant-pc:4841\nListenAddress: 0.0.0.0\n"
                             "AllowNone: no\nAllowAnonymous: no\n"))
        << "refused values change nothing";
}

TEST_F(AdminSettingsTest, ListeningTellsWhatTheServerOffersThereAndWarnsOfOpenAccess)
{
    // The secure list offers the three policies with SignAndEncrypt only. The open list adds Sign
    // for each policy, plus None.
    const QString secure = QStringLiteral("Endpoints: Basic256Sha256 SignAndEncrypt, "
                                          "Aes128_Sha256_RsaOaep SignAndEncrypt, "
                                          "Aes256_Sha256_RsaPss SignAndEncrypt\n");
    const QString open =
        QStringLiteral("Endpoints: Basic256Sha256 SignAndEncrypt, Basic256Sha256 Sign, "
                       "Aes128_Sha256_RsaOaep SignAndEncrypt, Aes128_Sha256_RsaOaep Sign, "
                       "Aes256_Sha256_RsaPss SignAndEncrypt, Aes256_Sha256_RsaPss Sign, None\n");
    const QString network =
        QStringLiteral("Listening on 0.0.0.0 port 4840, reachable from the network\n");
    const QString local =
        QStringLiteral("Listening on 127.0.0.1 port 4840, reachable from this computer only\n");
    struct Case {
        const char* what;
        QStringList before; // admin runs that set the scene
        QString address;
        QString out;
        QStringList warnings; // a distinctive part of each
    };
    const Case cases[] = {
        {"the default, before any user exists",
         {},
         QStringLiteral("0.0.0.0"),
         network + secure + QStringLiteral("Logins: 0 users; anonymous: no\n"),
         {QStringLiteral("no client can log in")}},
        {"a user, on the network",
         {QStringLiteral("user")},
         QStringLiteral("0.0.0.0"),
         network + secure + QStringLiteral("Logins: 1 user; anonymous: no\n"),
         {}},
        {"unencrypted access, on the network",
         {QStringLiteral("user"), QStringLiteral("none")},
         QStringLiteral("0.0.0.0"),
         network + open + QStringLiteral("Logins: 1 user; anonymous: no\n"),
         {QStringLiteral("without encryption")}},
        {"anonymous operators, on the network",
         {QStringLiteral("anonymous")},
         QStringLiteral("0.0.0.0"),
         network + secure + QStringLiteral("Logins: 0 users; anonymous: operate\n"),
         {QStringLiteral("without a name and change and run every task")}},
        {"both, from this computer only",
         {QStringLiteral("none"), QStringLiteral("anonymous")},
         QStringLiteral("127.0.0.1"),
         local + open + QStringLiteral("Logins: 0 users; anonymous: operate\n"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sandbox per case keeps the scene-setting runs of earlier cases out of later ones.
        AdminSandbox scene;
        for (const QString& step : c.before) {
            // The step "user" adds a reader, "none" allows unencrypted access, and anything else
            // allows anonymous operators.
            if (step == QLatin1String("user"))
                ASSERT_EQ(scene.Run({"opc", "user", "add", "scada", "read"}, "пароль\n").exitCode,
                          0);
            else if (step == QLatin1String("none"))
                ASSERT_EQ(scene.Run({"opc", "allow", "none"}).exitCode, 0);
            else
                ASSERT_EQ(scene.Run({"opc", "allow", "anonymous", "operate"}).exitCode, 0);
        }
        const AdminRun run = scene.Run({"opc", "listen", c.address});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out + QStringLiteral("Taskvane uses this from its next start\n"));
        // The warnings must match both in count and in order.
        ASSERT_EQ(run.errorLines.size(), c.warnings.size()) << run.errorLines.join(u'\n');
        for (qsizetype i = 0; i < c.warnings.size(); ++i)
            EXPECT_TRUE(run.errorLines[i].contains(c.warnings[i])) << run.errorLines[i];
    }
}

TEST_F(AdminSettingsTest, ASettingsStoreThatCannotBeReadIsAnErrorNamingTheFolder)
{
    // Real configuration and input files exist, so any failure below must come from the settings
    // store and not from missing input.
    sandbox.WriteConfiguration(QStringLiteral("taskvane.cr"), ConfigurationText(ReportElement({})));
    sandbox.WriteFile(QStringLiteral("in.xml"), ConfigurationText(ReportElement({})));
    // A file where the store's folder belongs: unreadable for every user, root included.
    const QString root = sandbox.Path(QStringLiteral("config/taskvane/registry"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(root).path()));
    // A plain file sits where the store's folder belongs, so every command that opens the store
    // must fail naming that path.
    sandbox.WriteFile(QStringLiteral("config/taskvane/registry"), "not a folder");

    for (const QStringList& arguments :
         {QStringList{"encrypt", "in.xml", "out.cr"}, QStringList{"decrypt", "taskvane.cr"},
          QStringList{"check", "taskvane.cr"}, QStringList{"password", "list"},
          QStringList{"language"}}) {
        const AdminRun run = sandbox.Run(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(u' ');
        EXPECT_EQ(run.errorLines, QStringList{"taskvane-admin: cannot read the settings folder " +
                                              root + ": it is not a folder"})
            << arguments.join(u' ');
        // "encrypt" must not leave an output file behind when the store cannot be read.
        EXPECT_FALSE(QFileInfo::exists(sandbox.Path(QStringLiteral("out.cr"))));
    }
}

TEST_F(AdminSettingsTest, UnencryptedAndAnonymousAccessAreSwitchedOnAndOffWithAWarning)
{
    // Allowing unencrypted access warns once. Allowing anonymous access without a role sets it to
    // read.
    const AdminRun none = sandbox.Run({"opc", "allow", "none"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.errorLines.size(), 1);
    EXPECT_EQ(sandbox.Run({"opc", "allow", "anonymous"}).exitCode, 0);
    EXPECT_TRUE(sandbox.Run({"opc"}).out.endsWith(
        QStringLiteral("AllowNone: yes\nAllowAnonymous: read\n")));
    EXPECT_EQ(sandbox.Run({"opc", "allow", "anonymous", "operate"}).exitCode, 0);
    EXPECT_TRUE(sandbox.Run({"opc"}).out.endsWith(QStringLiteral("AllowAnonymous: operate\n")));
    EXPECT_EQ(sandbox.Run({"opc", "deny", "none"}).exitCode, 0);
    EXPECT_EQ(sandbox.Run({"opc", "deny", "anonymous"}).exitCode, 0);
    EXPECT_TRUE(
        sandbox.Run({"opc"}).out.endsWith(QStringLiteral("AllowNone: no\nAllowAnonymous: no\n")));
    // A missing target, an unknown target, an unknown role, and a role given to "deny" are all
    // unusable (exit 2).
    for (const QStringList& wrong :
         {QStringList{"opc", "allow"}, QStringList{"opc", "allow", "all"},
          QStringList{"opc", "allow", "anonymous", "admin"},
          QStringList{"opc", "deny", "anonymous", "read"}})
        EXPECT_EQ(sandbox.Run(wrong).exitCode, 2) << wrong.join(u' ');
}

} // namespace
