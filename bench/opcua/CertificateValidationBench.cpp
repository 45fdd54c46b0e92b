// What checking a client's certificate costs when a channel opens, with a
// store as a plant's grows: a few trusted certificates and rejected/ full.
// The store lives in the current folder, on the disk the program folder
// would be on, not in a memory file system.

#include "UaCertificateValidator.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <openssl/x509v3.h>
#include <thread>

namespace {

constexpr int TrustedCount = 5;

const QString ClientUri = QStringLiteral("urn:bench:client");

// A self-signed client certificate; one key serves them all, since only the
// certificates differ in what the store holds.
UaCertificate Issue(EVP_PKEY* key, long serial)
{
    X509Ptr x509(X509_new());
    X509_set_version(x509.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 365L * 24 * 3600);
    const QByteArray name = QStringLiteral("client %1").arg(serial).toLatin1();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name.constData()), -1, -1, 0);
    X509_set_issuer_name(x509.get(), X509_get_subject_name(x509.get()));
    X509_set_pubkey(x509.get(), key);
    X509V3_CTX context;
    X509V3_set_ctx(&context, x509.get(), x509.get(), nullptr, nullptr, 0);
    const QByteArray altName = QStringLiteral("URI:%1").arg(ClientUri).toLatin1();
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:FALSE"},
        {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
        {NID_subject_alt_name, altName.constData()},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(x509.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(x509.get(), key, EVP_sha256());
    unsigned char* der = nullptr;
    const int size = i2d_X509(x509.get(), &der);
    const QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return *UaCertificate::FromDer(bytes);
}

// A store with TrustedCount trusted certificates and rejected/ full.
class Store {
public:
    Store() : key_(EVP_RSA_gen(2048)), pki_(folder_.filePath(QStringLiteral("pki")))
    {
        pki_.CreateFolders();
        long serial = 1;
        for (int i = 0; i < TrustedCount; ++i) {
            trusted_ = Issue(key_.get(), serial++);
            pki_.Store(UaPki::List::Trusted, *trusted_);
        }
        for (int i = 0; i < UaCertificateValidator::MaxRejected; ++i)
            pki_.Store(UaPki::List::Rejected, Issue(key_.get(), serial++));
        unknown_ = Issue(key_.get(), serial++);
        // Files as old as a real store's, not changed a moment ago.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }

    const UaPki& Pki() const { return pki_; }
    const UaCertificate& Trusted() const { return *trusted_; }
    const UaCertificate& Unknown() const { return *unknown_; }

private:
    QTemporaryDir folder_{QDir::current().filePath(QStringLiteral("pki-bench-XXXXXX"))};
    EvpPkeyPtr key_;
    UaPki pki_;
    std::optional<UaCertificate> trusted_;
    std::optional<UaCertificate> unknown_;
};

Store& TheStore()
{
    static Store store;
    return store;
}

void Validate(benchmark::State& state, const UaCertificate& certificate, quint32 expected)
{
    const UaCertificateValidator validator(TheStore().Pki());
    for (auto _ : state) {
        const quint32 status =
            validator.Validate(certificate.Der(), {}, std::chrono::system_clock::now());
        if (status != expected) {
            state.SkipWithError("unexpected status");
            break;
        }
    }
}

void BM_TrustedClient(benchmark::State& state)
{
    Validate(state, TheStore().Trusted(), 0);
}
BENCHMARK(BM_TrustedClient)->Unit(benchmark::kMicrosecond);

// Refused, and not kept: rejected/ is full.
void BM_UnknownClient(benchmark::State& state)
{
    Validate(state, TheStore().Unknown(), UaCertificateStatus::BadCertificateUntrusted);
}
BENCHMARK(BM_UnknownClient)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
