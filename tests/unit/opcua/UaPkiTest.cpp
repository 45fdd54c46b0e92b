/*
 * Tests a folder-based certificate store. It covers creating and reloading the instance's own
 * self-signed certificate and key, refusing a damaged pair, moving certificates between lists by
 * thumbprint, and seeing changes made to the folders by another store or by hand. Each test gets a
 * new temporary folder with the store rooted at its pki subfolder. A manual clock controls when a
 * file counts as settled.
 */
#include "UaPki.h"

#include "ManualClock.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Used as notBefore, so the certificate's start time can be compared exactly.
const SystemTimePoint Now = std::chrono::system_clock::from_time_t(1796000000); // 2026-11

// Returns the permission bits only; the 07777 mask drops the file-type bits. A failed stat fails
// the test.
mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// Only the URI varies between calls, so certificates made with different URIs are distinct.
UaCertificateRequest Request(const QString& uri = QStringLiteral("urn:taskvane:opcua"))
{
    UaCertificateRequest request;
    request.applicationUri = uri;
    request.applicationName = QStringLiteral("Taskvane");
    request.hostName = QStringLiteral("plant-pc");
    request.notBefore = Now;
    return request;
}

class UaPkiTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Declared after folder, so the temporary folder exists before the store is built inside it.
    UaPki pki{folder.filePath(QStringLiteral("pki"))};
};

} // namespace

TEST_F(UaPkiTest, TheInstanceCertificateIsCreatedOnceWithItsKeyForTheUserOnly)
{
    // Even where the process would let others read what it creates.
    const mode_t saved = ::umask(022);
    bool created = false;
    const UaKeyPair own = pki.LoadOrCreateOwn(Request(), &created);
    ::umask(saved);
    EXPECT_TRUE(created);
    for (const char* sub : {"own/certs", "own/private", "trusted/certs", "trusted/crl",
                            "issuers/certs", "issuers/crl", "rejected/certs"})
        EXPECT_TRUE(QDir(pki.Root()).exists(QLatin1String(sub))) << sub;
    EXPECT_EQ(ModeOf(pki.OwnKeyPath()), 0600u);
    EXPECT_EQ(ModeOf(pki.Root()), 0700u);

    const UaCertificate& certificate = own.certificate;
    EXPECT_EQ(certificate.KeyBits(), 2048);
    EXPECT_EQ(X509_get_signature_nid(certificate.Handle()), NID_sha256WithRSAEncryption);
    EXPECT_EQ(certificate.Uris(), QStringList({QStringLiteral("urn:taskvane:opcua")}));
    EXPECT_EQ(certificate.DnsNames(), QStringList({QStringLiteral("plant-pc")}));
    EXPECT_TRUE(certificate.Subject().contains(QStringLiteral("CN=Taskvane")));
    EXPECT_EQ(certificate.NotBefore(), Now);
    // Validity of about five years: at least 5×365 days and fewer than 5×366, which allows for
    // leap days.
    EXPECT_GE(certificate.NotAfter() - Now, std::chrono::days(5 * 365));
    EXPECT_LT(certificate.NotAfter() - Now, std::chrono::days(5 * 366));
    EXPECT_TRUE(certificate.SelfSigned());
    EXPECT_TRUE(KeyMatches(certificate, own.privateKey.get()));

    // The second call finds the pair on disk, reports created as false, and returns the same DER.
    const UaKeyPair again = pki.LoadOrCreateOwn(Request(), &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(again.certificate.Der(), certificate.Der());

    // CreateOwn replaces an existing pair. The new thumbprint differs, and LoadOwn returns the new
    // certificate.
    const UaKeyPair renewed = pki.CreateOwn(Request());
    EXPECT_NE(renewed.certificate.Thumbprint(), certificate.Thumbprint());
    EXPECT_EQ(pki.LoadOwn()->certificate.Der(), renewed.certificate.Der());
}

TEST_F(UaPkiTest, AnUnusableInstanceCertificateIsAnErrorNotReplacedSilently)
{
    pki.CreateOwn(Request());
    // Writing another pair's key over the own key makes the certificate and key disagree. Loading
    // must then throw rather than quietly create a new pair.
    const UaKeyPair other = CreateSelfSignedCertificate(Request());
    QFile key(pki.OwnKeyPath());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(PrivateKeyToPem(other.privateKey.get()));
    key.close();
    EXPECT_THROW(pki.LoadOrCreateOwn(Request()), std::runtime_error);

    QFile certificate(pki.OwnCertificatePath());
    ASSERT_TRUE(certificate.open(QIODevice::WriteOnly));
    certificate.write("not a certificate");
    certificate.close();
    EXPECT_THROW(pki.LoadOwn(), std::runtime_error);
}

TEST_F(UaPkiTest, CertificatesMoveBetweenTheListsByThumbprint)
{
    const UaCertificate first =
        CreateSelfSignedCertificate(Request(QStringLiteral("urn:a"))).certificate;
    const UaCertificate second =
        CreateSelfSignedCertificate(Request(QStringLiteral("urn:b"))).certificate;
    // Two distinct certificates placed in the rejected list.
    pki.Store(UaPki::List::Rejected, first);
    pki.Store(UaPki::List::Rejected, second);
    ASSERT_EQ(pki.Certificates(UaPki::List::Rejected).size(), 2u);

    const QString text = ThumbprintText(first.Thumbprint());
    EXPECT_EQ(text.size(), 40);
    // Find takes a prefix of the thumbprint text in either case. Empty text, or text that matches
    // no certificate, finds nothing.
    ASSERT_TRUE(pki.Find(text.left(8).toLower()));
    EXPECT_EQ(pki.Find(text.left(8))->Der(), first.Der());
    EXPECT_FALSE(pki.Find(QString()));
    EXPECT_FALSE(pki.Find(QStringLiteral("XYZ")));

    // Storing into another list moves the certificate: the rejected list keeps only the second
    // one.
    pki.Store(UaPki::List::Trusted, first);
    EXPECT_EQ(pki.Certificates(UaPki::List::Rejected).size(), 1u);
    ASSERT_EQ(pki.Certificates(UaPki::List::Trusted).size(), 1u);
    EXPECT_EQ(pki.Certificates(UaPki::List::Trusted)[0].Der(), first.Der());

    // A file the administrator copied in under any name is found by its content.
    QFile copied(QDir(pki.Root()).filePath(QStringLiteral("trusted/certs/scada.der")));
    ASSERT_TRUE(copied.open(QIODevice::WriteOnly));
    copied.write(second.Der());
    copied.close();
    // Remove matches the file by its content, not its name. It deletes the copied file and the
    // rejected entry, and a second Remove finds nothing and returns false.
    EXPECT_TRUE(pki.Remove(second.Thumbprint()));
    EXPECT_FALSE(copied.exists());
    EXPECT_TRUE(pki.Certificates(UaPki::List::Rejected).empty());
    EXPECT_FALSE(pki.Remove(second.Thumbprint()));
}

namespace {

// Keeps the store's order, so the sorted lists in the steps expect certificates listed by
// thumbprint.
QStringList ThumbprintsOf(const std::vector<UaCertificate>& certificates)
{
    QStringList texts;
    for (const UaCertificate& certificate : certificates)
        texts << ThumbprintText(certificate.Thumbprint());
    return texts;
}

// On failure the assertion only leaves this helper. Opening WriteOnly truncates any existing file.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace

// The server keeps one store for its life; the administrator's tool and hand
// edits change the folders under it, and the next look sees every change.
TEST_F(UaPkiTest, EveryChangeToAFolderIsSeenAtTheNextLook)
{
    // A second store on the same root plays the administrator's tool. pki is never told of its
    // changes and must find them by looking.
    UaPki admin(pki.Root());
    admin.CreateFolders();
    QDir trusted(QDir(pki.Root()).filePath(QStringLiteral("trusted/certs")));
    std::vector<UaCertificate> certificates;
    for (const char* uri : {"urn:a", "urn:b", "urn:c"})
        certificates.push_back(
            CreateSelfSignedCertificate(Request(QLatin1String(uri))).certificate);
    const QString a = ThumbprintText(certificates[0].Thumbprint());
    const QString b = ThumbprintText(certificates[1].Thumbprint());
    const QString c = ThumbprintText(certificates[2].Thumbprint());
    // Takes the list by value, so each step's expectation is sorted independently.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };

    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList trusted;
    };
    // Renaming keeps the same content and so the same set. Rewriting scada.der replaces a by c. A
    // file that is not a certificate is ignored.
    const Step steps[] = {
        {"trusted by the tool", [&] { admin.Store(UaPki::List::Trusted, certificates[0]); }, {a}},
        {"another one", [&] { admin.Store(UaPki::List::Trusted, certificates[1]); },
         sorted({a, b})},
        {"renamed",
         [&] { trusted.rename(a + QStringLiteral(".der"), QStringLiteral("scada.der")); },
         sorted({a, b})},
        {"rewritten in place with another certificate",
         [&] { Write(trusted.filePath(QStringLiteral("scada.der")), certificates[2].Der()); },
         sorted({b, c})},
        {"a file that is no certificate",
         [&] { Write(trusted.filePath(QStringLiteral("notes.txt")), "not a certificate"); },
         sorted({b, c})},
        {"removed by the tool", [&] { admin.Remove(certificates[1].Thumbprint()); }, {c}},
        {"removed by hand", [&] { trusted.remove(QStringLiteral("scada.der")); }, {}},
    };
    EXPECT_TRUE(pki.Certificates(UaPki::List::Trusted).empty());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(ThumbprintsOf(pki.Certificates(UaPki::List::Trusted)), step.trusted);
        // Count must agree with the list length after every change.
        EXPECT_EQ(pki.Count(UaPki::List::Trusted), step.trusted.size());
    }
}

// A file is read once it has settled, and then only when its size or times
// change; until it has settled a second change could leave them as they
// were, so it is read at every look.
TEST_F(UaPkiTest, ASettledFileIsReadAgainOnlyWhenItChanges)
{
    pki.CreateFolders();
    for (const char* uri : {"urn:a", "urn:b"})
        pki.Store(UaPki::List::Rejected,
                  CreateSelfSignedCertificate(Request(QLatin1String(uri))).certificate);
    // The manual clock starts at the real time the files were just written, so they count as not
    // yet settled.
    const SystemTimePoint written = std::chrono::system_clock::now();
    ManualClock clock(written);
    UaPki server(pki.Root(), clock);
    // The X509 pointers show whether a file was parsed again: a new pointer means a new read.
    const auto handles = [&] {
        std::vector<X509*> result;
        for (const UaCertificate& certificate : server.Certificates(UaPki::List::Rejected))
            result.push_back(certificate.Handle());
        return result;
    };

    const std::vector<X509*> fresh = handles();
    ASSERT_EQ(fresh.size(), 2u);
    // Unsettled files are read at every look, so the second look gives new handles.
    EXPECT_NE(handles(), fresh);

    // One minute past the settle time, both files are settled and later looks reuse the same
    // objects.
    clock.Advance(UaPkiFolder::SettleTime + 1min);
    const std::vector<X509*> settled = handles();
    EXPECT_EQ(handles(), settled);

    // Files are named by thumbprint, and listed in its order.
    const QDir rejected(QDir(pki.Root()).filePath(QStringLiteral("rejected/certs")));
    // The first file by name, which is also first in thumbprint order. Moving its modification
    // time back a day changes its times, so only it is read again.
    QFile first(rejected.filePath(rejected.entryList(QDir::Files, QDir::Name).at(0)));
    ASSERT_TRUE(first.open(QIODevice::ReadWrite));
    ASSERT_TRUE(first.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1),
                                  QFileDevice::FileModificationTime));
    first.close();
    const std::vector<X509*> touched = handles();
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_NE(touched[0], settled[0]);
    EXPECT_EQ(touched[1], settled[1]);
    // The touched file, now a day old, counts as settled, so a further look reuses it.
    EXPECT_EQ(handles(), touched);
}
