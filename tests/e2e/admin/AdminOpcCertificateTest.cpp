/*
 * End-to-end tests for the admin tool's "opc cert" and "opc user" commands, and for the note each
 * OPC change prints about when it takes effect. Each test runs the real tool inside an
 * AdminSandbox. A UaPki opened on the pki directory of the sandbox's program folder shares that
 * directory with the tool. The tests use it to plant client certificates in the rejected list and
 * to read back the instance key pair that "renew" writes. Listed reduces "opc cert list" to
 * "list<TAB>thumbprint" strings that can be compared directly. In these tests, exit code 1 means a
 * well-formed command was refused, and 2 means the command line itself was unusable.
 */
#include "AdminSandbox.h"
#include "QtPrinters.h"
#include "UaPki.h"
#include "UaUsers.h"

#include <QDir>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <sys/stat.h>

namespace {

// Builds a self-signed certificate for the given application URI and keeps only the certificate
// from CreateSelfSignedCertificate's result, which is all a client would hand over.
UaCertificate ClientCertificate(const QString& uri)
{
    UaCertificateRequest request;
    request.applicationUri = uri;
    request.applicationName = QStringLiteral("SCADA");
    request.notBefore = std::chrono::system_clock::now();
    return CreateSelfSignedCertificate(request).certificate;
}

// Writes the certificate as PEM into a memory BIO, then copies the bytes out. BIO_get_mem_data
// only returns a pointer into the BIO's own buffer, so the bytes must be copied before bio goes
// out of scope.
QByteArray Pem(const UaCertificate& certificate)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate.Handle());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

class AdminOpcCertificateTest : public testing::Test {
protected:
    // The lines of "opc cert list", each "list<TAB>thumbprint".
    QStringList Listed() const
    {
        QStringList lines;
        // section(u'\t', 0, 1) keeps only the first two tab-separated fields. Any further columns
        // the tool prints drop out, so comparisons see only the list name and the thumbprint.
        for (const QString& line :
             sandbox.Run({"opc", "cert", "list"}).out.split(u'\n', Qt::SkipEmptyParts))
            lines << line.section(u'\t', 0, 1);
        return lines;
    }

    AdminSandbox sandbox;
    // This member must come after sandbox: members are built in declaration order, and
    // ProgramFolder needs the sandbox's temporary directory to exist already.
    UaPki pki{QDir(sandbox.ProgramFolder()).filePath(QStringLiteral("pki"))};
};

} // namespace

TEST_F(AdminOpcCertificateTest, TheInstanceCertificateIsShownAndRenewed)
{
    // A fresh sandbox has no instance certificate yet, so "show" must fail with exit code 1 and
    // explain why on standard error.
    const AdminRun none = sandbox.Run({"opc", "cert", "show"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.errorLines.join(u' ').contains(QStringLiteral("no instance certificate yet")));

    const AdminRun renewed = sandbox.Run({"opc", "cert", "renew"});
    ASSERT_EQ(renewed.exitCode, 0) << renewed.errorLines.join(u'\n');
    const std::optional<UaKeyPair> own = pki.LoadOwn();
    ASSERT_TRUE(own);
    // The thumbprint is taken from the files the tool wrote, so the check below ties the printed
    // output to what is actually stored.
    const QString thumbprint = ThumbprintText(own->certificate.Thumbprint());
    EXPECT_TRUE(renewed.out.contains(QStringLiteral("Thumbprint: ") + thumbprint)) << renewed.out;
    EXPECT_TRUE(renewed.out.contains(QStringLiteral("Application URI: urn:taskvane:opcua")));
    struct stat status {};
    // Masking st_mode with 07777 keeps the permission, setuid, setgid and sticky bits. Expecting
    // 0600 therefore means owner read/write and nothing else on the private key file.
    ASSERT_EQ(::stat(pki.OwnKeyPath().toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    const AdminRun shown = sandbox.Run({"opc", "cert", "show"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Thumbprint: ") + thumbprint));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Key: RSA 2048 bits")));

    // A second "renew" must replace the key pair, so reloading it gives a different thumbprint.
    ASSERT_EQ(sandbox.Run({"opc", "cert", "renew"}).exitCode, 0);
    EXPECT_NE(ThumbprintText(pki.LoadOwn()->certificate.Thumbprint()), thumbprint);
}

TEST_F(AdminOpcCertificateTest, ClientCertificatesAreListedTrustedRejectedAndRemoved)
{
    const UaCertificate refused = ClientCertificate(QStringLiteral("urn:scada"));
    const QString thumbprint = ThumbprintText(refused.Thumbprint());
    pki.Store(UaPki::List::Rejected, refused);
    // The certificate was stored through UaPki without running the tool, which shows that the tool
    // reads its lists from the shared pki directory.
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("rejected\t") + thumbprint}));

    // The tool accepts a lower-cased prefix of ten characters as the thumbprint, as long as it
    // picks out the one stored certificate.
    EXPECT_EQ(sandbox.Run({"opc", "cert", "trust", thumbprint.left(10).toLower()}).exitCode, 0);
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("trusted\t") + thumbprint}));
    // After each move Listed still holds exactly one entry, so a certificate sits in one list at a
    // time. "remove" then clears it from every list.
    EXPECT_EQ(sandbox.Run({"opc", "cert", "reject", thumbprint}).exitCode, 0);
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("rejected\t") + thumbprint}));
    EXPECT_EQ(sandbox.Run({"opc", "cert", "remove", thumbprint}).exitCode, 0);
    EXPECT_TRUE(Listed().isEmpty());

    // From files the client's administrator handed over, DER or PEM.
    const UaCertificate der = ClientCertificate(QStringLiteral("urn:hmi"));
    const UaCertificate pem = ClientCertificate(QStringLiteral("urn:historian"));
    // One file is raw DER and the other is PEM text; "trust" given a path must read either
    // encoding.
    sandbox.WriteFile(QStringLiteral("hmi.der"), der.Der());
    sandbox.WriteFile(QStringLiteral("historian.pem"), Pem(pem));
    EXPECT_EQ(
        sandbox.Run({"opc", "cert", "trust", sandbox.Path(QStringLiteral("hmi.der"))}).exitCode, 0);
    EXPECT_EQ(sandbox.Run({"opc", "cert", "trust", sandbox.Path(QStringLiteral("historian.pem"))})
                  .exitCode,
              0);
    QStringList both = {QStringLiteral("trusted\t") + ThumbprintText(der.Thumbprint()),
                        QStringLiteral("trusted\t") + ThumbprintText(pem.Thumbprint())};
    // The expected pair is sorted because QStringList comparison depends on order, so the tool's
    // list must also come out in sorted order.
    both.sort();
    EXPECT_EQ(Listed(), both);

    struct {
        QStringList arguments;
        int exitCode;
    } refusedRuns[] = {
        {{"opc", "cert", "trust"}, 2},
        {{"opc", "cert", "list", "all"}, 2},
        {{"opc", "cert", "sign"}, 2},
        {{"opc", "cert", "remove", "FFFF"}, 1},
        {{"opc", "cert", "trust", sandbox.Path(QStringLiteral("historian.der"))}, 1},
    };
    // The bad file is written after the table but before the loop runs. The last case therefore
    // meets a file that exists but does not parse, and expects exit code 1.
    sandbox.WriteFile(QStringLiteral("historian.der"), "not a certificate");
    for (const auto& run : refusedRuns)
        EXPECT_EQ(sandbox.Run(run.arguments).exitCode, run.exitCode) << run.arguments.join(u' ');
}

TEST_F(AdminOpcCertificateTest, OpcUsersAreAddedWithARoleListedAndRemoved)
{
    // The Cyrillic user name and password take non-ASCII text through the command line, standard
    // input and the settings store.
    EXPECT_EQ(sandbox.Run({"opc", "user", "add", "оператор", "operate"}, "секрет\n").exitCode, 0);
    EXPECT_EQ(sandbox.Run({"opc", "user", "add", "scada", "read"}, "другой\n").exitCode, 0);
    // "scada" was added second but is listed first, so the list is not kept in the order users
    // were added.
    EXPECT_EQ(sandbox.Run({"opc", "user", "list"}).out,
              QStringLiteral("scada\tread\nоператор\toperate\n"));
    const FileSettingsStore settings = sandbox.Settings();
    // UaUsers reads the same settings store the tool wrote. Check returns the user, with its role,
    // only when the password matches.
    const std::optional<UaUser> user =
        UaUsers(settings).Check(QStringLiteral("оператор"), "секрет");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->role, UaRole::Operate);
    // A user that exists but is given another user's password is refused, so each user's password
    // is checked separately.
    EXPECT_FALSE(UaUsers(settings).Check(QStringLiteral("scada"), "секрет"));

    EXPECT_EQ(sandbox.Run({"opc", "user", "remove", "scada"}).exitCode, 0);
    EXPECT_EQ(sandbox.Run({"opc", "user", "list"}).out, QStringLiteral("оператор\toperate\n"));

    // An unknown role, a "/" in the name and a missing role are unusable command lines (exit 2).
    // An empty password line, and removing "scada" again after it is gone, are refusals (exit 1).
    struct {
        QStringList arguments;
        QByteArray input;
        int exitCode;
    } refused[] = {
        {{"opc", "user", "add", "x", "admin"}, "pw\n", 2},
        {{"opc", "user", "add", "a/b", "read"}, "pw\n", 2},
        {{"opc", "user", "add", "x"}, "pw\n", 2},
        {{"opc", "user", "add", "x", "read"}, "\n", 1},
        {{"opc", "user", "remove", "scada"}, {}, 1},
    };
    for (const auto& run : refused)
        EXPECT_EQ(sandbox.Run(run.arguments, run.input).exitCode, run.exitCode)
            << run.arguments.join(u' ');
}

// What the server reads at its start waits for the next start; users and
// certificates it reads at every login and connection.
TEST_F(AdminOpcCertificateTest, EachOpcChangeSaysWhenTaskvaneUsesIt)
{
    const QString nextStart = QStringLiteral("Taskvane uses this from its next start");
    const QString nextLogin = QStringLiteral("Taskvane uses this from the next login");
    const QString nextConnection =
        QStringLiteral("Taskvane uses this from the client's next connection");
    const UaCertificate client = ClientCertificate(QStringLiteral("urn:plant:scada"));
    pki.Store(UaPki::List::Rejected, client);
    // A twelve-character prefix of the thumbprint is enough for trust, reject and remove.
    const QString thumbprint = ThumbprintText(client.Thumbprint()).left(12);
    // The rows run in order against one sandbox. "user remove" follows "user add", and trust,
    // reject and remove act on the same stored certificate, so every change is expected to
    // succeed.
    const struct {
        QStringList arguments;
        QByteArray input;
        QString note;
    } changes[] = {
        {{"opc", "endpoint", "opc.tcp://plant-pc:4841"}, {}, nextStart},
        {{"opc", "listen", "127.0.0.1"}, {}, nextStart},
        {{"opc", "allow", "none"}, {}, nextStart},
        {{"opc", "deny", "none"}, {}, nextStart},
        {{"opc", "allow", "anonymous"}, {}, nextStart},
        {{"opc", "deny", "anonymous"}, {}, nextStart},
        {{"opc", "user", "add", "scada", "read"}, "пароль\n", nextLogin},
        {{"opc", "user", "remove", "scada"}, {}, nextLogin},
        {{"opc", "cert", "trust", thumbprint}, {}, nextConnection},
        {{"opc", "cert", "reject", thumbprint}, {}, nextConnection},
        {{"opc", "cert", "remove", thumbprint}, {}, nextConnection},
    };
    for (const auto& change : changes) {
        const AdminRun run = sandbox.Run(change.arguments, change.input);
        EXPECT_EQ(run.exitCode, 0) << change.arguments.join(u' ').toStdString();
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << change.arguments.join(u' ').toStdString();
        // The note must be the last non-empty line of standard output, after whatever the command
        // reports first.
        EXPECT_TRUE(lines.last().startsWith(change.note))
            << change.arguments.join(u' ').toStdString() << ": " << lines.last().toStdString();
    }
    // Reading changes nothing and says nothing of the kind.
    for (const QStringList& reading : {QStringList{"opc"}, QStringList{"opc", "user", "list"},
                                       QStringList{"opc", "cert", "list"}})
        EXPECT_FALSE(sandbox.Run(reading).out.contains(QStringLiteral("Taskvane uses this")));
}
