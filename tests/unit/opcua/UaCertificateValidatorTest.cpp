/*
 * Tests UaCertificateValidator against a UaPki folder tree in a temporary directory. Issue and Crl
 * build certificates and revocation lists with OpenSSL at run time, dated around the fixed Now, so
 * validity windows are checked against a known time. The tests follow the validator's path. An
 * untrusted certificate is refused and kept in the rejected list. A trusted one is still checked
 * for time, key usage and key length. A chain is built through trusted and issuer CAs and checked
 * against their CRLs. A channel's security reads the folders again at each opening, so the
 * administrator's changes take effect there.
 */
#include "UaCertificateValidator.h"

#include "QtPrinters.h"
#include "UaChannelSecurity.h"
#include "UaErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/x509v3.h>

namespace {

using namespace std::chrono_literals;
using Status = UaCertificateStatus;

// Every certificate, CRL and validation time is set relative to this one instant, so results never
// depend on the machine clock.
const SystemTimePoint Now = std::chrono::system_clock::from_time_t(1796000000);
// Each issued certificate carries this URI as its subject alternative name, which
// CheckApplicationUri compares against.
const QString ClientUri = QStringLiteral("urn:scada:client");

// A certificate together with its private key. The key is needed to sign certificates or CRLs
// issued below it.
struct Issued {
    UaCertificate certificate;
    EvpPkeyPtr key;
};

// A certificate as a CA or a client's would be, signed by issuer or by itself.
Issued Issue(const char* name, const Issued* issuer, bool ca, long serial = 1,
             const char* keyUsage = "critical,digitalSignature,nonRepudiation,keyEncipherment,"
                                    "dataEncipherment",
             int bits = 2048)
{
    // A fresh RSA key for each certificate. A bits value below 2048 lets a test make a key too
    // short for the policy.
    EvpPkeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    X509Ptr x509(X509_new());
    X509_set_version(x509.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), serial);
    // Valid from one day before Now to a year after it. Now - 48h is therefore before the window
    // and Now + 400 days after it.
    ASN1_TIME_set(X509_getm_notBefore(x509.get()), std::chrono::system_clock::to_time_t(Now - 24h));
    ASN1_TIME_set(X509_getm_notAfter(x509.get()),
                  std::chrono::system_clock::to_time_t(Now + 24h * 365));
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // Without an issuer the certificate signs itself and takes its own subject as issuer name.
    X509* signer = issuer ? issuer->certificate.Handle() : x509.get();
    X509_set_issuer_name(x509.get(), X509_get_subject_name(signer));
    X509_set_pubkey(x509.get(), key.get());
    X509V3_CTX context;
    // The context gives the extension builders the signer and subject certificates, so the subject
    // key identifier is computed from the right key.
    X509V3_set_ctx(&context, signer, x509.get(), nullptr, nullptr, 0);
    const QByteArray altName = QStringLiteral("URI:%1").arg(ClientUri).toLatin1();
    // A CA gets CA:TRUE and only certificate and CRL signing. A client gets CA:FALSE and the key
    // usage passed in, so a row can leave out keyEncipherment.
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE"},
        {NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : keyUsage},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, altName.constData()},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(x509.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signed with the issuer's key, or with its own key when self-signed, using SHA-256.
    X509_sign(x509.get(), issuer ? issuer->key.get() : key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    const int size = i2d_X509(x509.get(), &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    // The encoded DER is parsed back into a UaCertificate, the form in which a client's
    // certificate reaches the validator.
    return Issued{*UaCertificate::FromDer(bytes), std::move(key)};
}

// A CRL of the CA that revokes the serial numbers given.
QByteArray Crl(const Issued& ca, std::initializer_list<long> revoked)
{
    X509CrlPtr crl(X509_CRL_new());
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(ca.certificate.Handle()));
    // The CRL's last update is one hour before Now and its next update thirty days after, so it is
    // current at Now. The same ASN1_TIME is reused for both because the set1 calls copy it.
    ASN1_TIME* time = ASN1_TIME_set(nullptr, std::chrono::system_clock::to_time_t(Now - 1h));
    X509_CRL_set1_lastUpdate(crl.get(), time);
    ASN1_TIME_set(time, std::chrono::system_clock::to_time_t(Now + 24h * 30));
    X509_CRL_set1_nextUpdate(crl.get(), time);
    ASN1_TIME_free(time);
    for (long serial : revoked) {
        X509_REVOKED* entry = X509_REVOKED_new();
        ASN1_INTEGER* number = ASN1_INTEGER_new();
        ASN1_INTEGER_set(number, serial);
        X509_REVOKED_set_serialNumber(entry, number);
        ASN1_INTEGER_free(number);
        // Each listed serial is marked revoked two hours before Now, so the revocation is already
        // in force at validation time.
        ASN1_TIME* when = ASN1_TIME_set(nullptr, std::chrono::system_clock::to_time_t(Now - 2h));
        X509_REVOKED_set_revocationDate(entry, when);
        ASN1_TIME_free(when);
        X509_CRL_add0_revoked(crl.get(), entry);
    }
    // Entries are sorted before signing, because sorting after the signature would change the
    // signed content.
    X509_CRL_sort(crl.get());
    X509_CRL_sign(crl.get(), ca.key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    const int size = i2d_X509_CRL(crl.get(), &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return bytes;
}

class UaCertificateValidatorTest : public ::testing::Test {
protected:
    // Validates at Now unless the test gives another time. The second argument is always left
    // empty here.
    quint32 Validate(const UaCertificate& certificate, SystemTimePoint at = Now)
    {
        return validator.Validate(certificate.Der(), {}, at);
    }
    // Writes the CRL under the given list's crl folder, always named ca.crl, so a second write to
    // the same list replaces the first.
    void WriteCrl(const char* list, const QByteArray& crl)
    {
        QFile file(
            QDir(pki.Root()).filePath(QStringLiteral("%1/crl/ca.crl").arg(QLatin1String(list))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(crl);
    }

    QTemporaryDir folder;
    UaPki pki{folder.filePath(QStringLiteral("pki"))};
    // The validator works over this same store, so certificates stored through pki are what it
    // sees.
    UaCertificateValidator validator{pki};
};

} // namespace

TEST_F(UaCertificateValidatorTest, AnUnknownClientIsRefusedAndKeptForTheAdministratorToTrust)
{
    pki.CreateFolders();
    const Issued client = Issue("SCADA", nullptr, false);
    EXPECT_EQ(Validate(client.certificate), Status::BadCertificateUntrusted);
    // The refused certificate is kept byte for byte in the rejected list.
    ASSERT_EQ(pki.Certificates(UaPki::List::Rejected).size(), 1u);
    EXPECT_EQ(pki.Certificates(UaPki::List::Rejected)[0].Der(), client.certificate.Der());
    // Refused again, kept once.
    EXPECT_EQ(Validate(client.certificate), Status::BadCertificateUntrusted);
    EXPECT_EQ(pki.Certificates(UaPki::List::Rejected).size(), 1u);

    pki.Store(UaPki::List::Trusted, client.certificate);
    // Once trusted, the certificate validates and leaves the rejected list.
    EXPECT_EQ(Validate(client.certificate), 0u);
    EXPECT_TRUE(pki.Certificates(UaPki::List::Rejected).empty());
}

TEST_F(UaCertificateValidatorTest, ATrustedCertificateIsStillCheckedForWhatItIs)
{
    struct Row {
        const char* what;
        Issued client;
        SystemTimePoint at;
        quint32 status;
    };
    // Every row's certificate is trusted first, so each failure comes from the check the row
    // names, not from missing trust.
    Row rows[] = {
        {"valid", Issue("SCADA", nullptr, false, 1), Now, 0},
        {"not yet valid", Issue("SCADA", nullptr, false, 2), Now - 48h,
         Status::BadCertificateTimeInvalid},
        {"expired", Issue("SCADA", nullptr, false, 3), Now + 24h * 400,
         Status::BadCertificateTimeInvalid},
        {"no key encipherment", Issue("SCADA", nullptr, false, 4, "critical,digitalSignature"), Now,
         Status::BadCertificateUseNotAllowed},
        {"a key too short for the policy",
         Issue("SCADA", nullptr, false, 5, "digitalSignature", 1024), Now,
         Status::BadCertificatePolicyCheckFailed},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        pki.Store(UaPki::List::Trusted, row.client.certificate);
        EXPECT_EQ(Validate(row.client.certificate, row.at), row.status);
    }
    // Bytes the validator cannot read as a certificate give BadCertificateInvalid.
    EXPECT_EQ(validator.Validate(QByteArray("\x30\x03\x02\x01\x01"), {}, Now),
              Status::BadCertificateInvalid);
    // A certificate with bytes after it is not the certificate it starts with.
    EXPECT_EQ(validator.Validate(rows[0].client.certificate.Der() + 'x', {}, Now),
              Status::BadCertificateInvalid);
    // None of these refusals left a certificate in the rejected list.
    EXPECT_TRUE(pki.Certificates(UaPki::List::Rejected).empty());
}

TEST_F(UaCertificateValidatorTest, ATrustedCaVouchesForItsClientsUntilItRevokesThem)
{
    const Issued root = Issue("Plant CA", nullptr, true);
    const Issued intermediate = Issue("Line CA", &root, true, 2);
    const Issued client = Issue("SCADA", &intermediate, false, 3);
    const Issued other = Issue("HMI", &intermediate, false, 4);
    pki.CreateFolders();

    // Without the CA in between, the chain is incomplete.
    pki.Store(UaPki::List::Trusted, root.certificate);
    // The client's issuer is neither trusted nor among the issuers, so no path reaches the trusted
    // root.
    EXPECT_EQ(Validate(client.certificate), Status::BadCertificateChainIncomplete);
    pki.Store(UaPki::List::Issuers, intermediate.certificate);
    // With the intermediate among issuers, the chain from client through intermediate to root ends
    // at a trusted root. It then vouches for every client the intermediate signed.
    EXPECT_EQ(Validate(client.certificate), 0u);
    EXPECT_EQ(Validate(other.certificate), 0u);

    // The intermediate's CRL revokes serial 3, the first client only. The other client, serial 4,
    // stays valid.
    WriteCrl("issuers", Crl(intermediate, {3}));
    EXPECT_EQ(Validate(client.certificate), Status::BadCertificateRevoked);
    EXPECT_EQ(Validate(other.certificate), 0u);
    WriteCrl("trusted", Crl(root, {2}));
    // The root's CRL revokes serial 2, the intermediate itself. A client it issued is then refused
    // as issuer-revoked.
    EXPECT_EQ(Validate(other.certificate), Status::BadCertificateIssuerRevoked);

    // A CA that is only an issuer vouches for no one.
    QTemporaryDir otherFolder;
    // A second store holds root and intermediate only among issuers. With no trusted anchor, a
    // complete chain is still untrusted.
    UaPki issuersOnly(otherFolder.filePath(QStringLiteral("pki")));
    issuersOnly.Store(UaPki::List::Issuers, root.certificate);
    issuersOnly.Store(UaPki::List::Issuers, intermediate.certificate);
    EXPECT_EQ(UaCertificateValidator(issuersOnly).Validate(other.certificate.Der(), {}, Now),
              Status::BadCertificateUntrusted);
}

TEST_F(UaCertificateValidatorTest, TheApplicationUriMustBeInTheCertificate)
{
    const Issued client = Issue("SCADA", nullptr, false);
    EXPECT_EQ(UaCertificateValidator::CheckApplicationUri(client.certificate, ClientUri), 0u);
    EXPECT_EQ(UaCertificateValidator::CheckApplicationUri(client.certificate,
                                                          QStringLiteral("urn:other")),
              Status::BadCertificateUriInvalid);
}

TEST_F(UaCertificateValidatorTest, RejectedCertificatesAreKeptUpToALimit)
{
    pki.CreateFolders();
    // MaxRejected + 2 distinct certificates are each validated once, yet the rejected list holds
    // no more than MaxRejected of them.
    for (int i = 0; i < UaCertificateValidator::MaxRejected + 2; ++i)
        validator.Validate(
            Issue("flood", nullptr, false, i + 1, "digitalSignature,keyEncipherment", 1024)
                .certificate.Der(),
            {1024, 4096}, Now);
    EXPECT_EQ(pki.Certificates(UaPki::List::Rejected).size(),
              size_t(UaCertificateValidator::MaxRejected));
}

// The server keeps one store for its life; what the administrator's tool
// does to the folders counts from the next channel opening on.
TEST_F(UaCertificateValidatorTest, TheAdministratorsVerdictCountsFromTheNextChannelOpening)
{
    // Builds a server's security the way a running server holds it: its own key pair, loaded or
    // created in the store, a store object of its own over the same root, and every endpoint.
    UaServerSecurity server;
    server.own = std::make_shared<const UaKeyPair>(pki.LoadOrCreateOwn([] {
        UaCertificateRequest request;
        request.applicationUri = QStringLiteral("urn:taskvane:test");
        request.applicationName = QStringLiteral("Taskvane");
        request.hostName = QStringLiteral("plant-pc");
        request.notBefore = Now - 24h;
        return request;
    }()));
    server.pki = std::make_shared<const UaPki>(pki.Root());
    server.endpoints = UaServerSecurity::AllEndpoints(false);
    const UaSecurityPolicy& policy = UaSecurityPolicy::All().front();
    const Issued client = Issue("SCADA", nullptr, false);
    // Opens a channel with the first policy, as a client would. It gives 0 on success or the
    // status of the UaProtocolError thrown.
    const auto open = [&]() -> quint32 {
        try {
            UaChannelSecurity(server).AcceptHeader(policy.uri, client.certificate.Der(),
                                                   server.own->certificate.Thumbprint(), Now);
            return 0;
        } catch (const UaProtocolError& error) {
            return error.Status();
        }
    };
    // What `taskvane-admin opc cert` does, in a process of its own.
    const UaPki admin(pki.Root());
    const QString thumbprint = ThumbprintText(client.certificate.Thumbprint());

    struct Step {
        const char* what;
        std::function<void()> verdict;
        quint32 status;
    };
    // Each verdict moves the certificate into another list, or deletes it, through the admin
    // store. Find locates it by thumbprint text in whichever list holds it at that step.
    const Step steps[] = {
        {"unknown", [] {}, Status::BadCertificateUntrusted},
        {"trust", [&] { admin.Store(UaPki::List::Trusted, *admin.Find(thumbprint)); }, 0},
        {"reject", [&] { admin.Store(UaPki::List::Rejected, *admin.Find(thumbprint)); },
         Status::BadCertificateUntrusted},
        {"trust again", [&] { admin.Store(UaPki::List::Trusted, *admin.Find(thumbprint)); }, 0},
        {"remove", [&] { admin.Remove(admin.Find(thumbprint)->Thumbprint()); },
         Status::BadCertificateUntrusted},
    };
    // After the remove step the certificate is unknown again, so the next opening refuses it and
    // keeps it in rejected once more.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.verdict();
        // Opening twice shows the verdict holds for each opening, not only the first after the
        // change.
        EXPECT_EQ(open(), step.status);
        EXPECT_EQ(open(), step.status);
        // A refused certificate waits in rejected/ for the next verdict.
        EXPECT_EQ(admin.Holds(UaPki::List::Rejected, client.certificate.Thumbprint()),
                  step.status != 0);
    }
}
