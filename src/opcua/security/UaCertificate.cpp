/*
 * Parses DER into an X509 that UaCertificate owns, reads its subject, validity, subjectAltName
 * entries and key size, and builds self-signed RSA certificates. The anonymous helpers use Fail to
 * turn OpenSSL's null or non-positive returns into std::runtime_error, so each step either
 * succeeds or throws. CreateSelfSignedCertificate fills the certificate, signs it last, encodes it
 * to DER and reparses it through FromDer, so the result holds both the bytes and the handle.
 */
#include "UaCertificate.h"

#include <QCryptographicHash>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string("OpenSSL: ") + what);
}

template <typename T> T* Check(T* result, const char* what)
{
    if (!result)
        Fail(what);
    return result;
}

void Check(int result, const char* what)
{
    if (result <= 0)
        Fail(what);
}

SystemTimePoint TimeOf(const ASN1_TIME* time)
{
    struct tm parts {};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    // timegm reads the fields as UTC, as ASN.1 times are; mktime would shift them by the local
    // time zone.
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

QStringList AltNames(X509* x509, int type)
{
    QStringList result;
    // The decoded list is a fresh copy owned here, hence the free below; a certificate without the
    // extension gives null and an empty list.
    auto* names =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x509, NID_subject_alt_name, nullptr, nullptr));
    if (!names)
        return result;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type != type)
            continue;
        const ASN1_IA5STRING* text = name->d.ia5;
        result.append(QString::fromLatin1(
            reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)), ASN1_STRING_length(text)));
    }
    GENERAL_NAMES_free(names);
    return result;
}

// Until GENERAL_NAME_set0_value the function owns text and frees it on failure; after that call
// the name owns text, and after a successful push the stack owns the name.
void AddAltName(GENERAL_NAMES* names, int type, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    ASN1_IA5STRING* text = Check(ASN1_IA5STRING_new(), "IA5String");
    if (ASN1_STRING_set(text, bytes.constData(), static_cast<int>(bytes.size())) != 1) {
        ASN1_IA5STRING_free(text);
        Fail("IA5String");
    }
    GENERAL_NAME* name = GENERAL_NAME_new();
    if (!name) {
        ASN1_IA5STRING_free(text);
        Fail("GeneralName");
    }
    GENERAL_NAME_set0_value(name, type, text);
    if (!sk_GENERAL_NAME_push(names, name)) {
        GENERAL_NAME_free(name);
        Fail("subjectAltName");
    }
}

// An extension whose value is fixed text, never outside input.
void AddExtension(X509* x509, int nid, const char* value)
{
    X509V3_CTX context;
    // Issuer and subject are both this certificate, so authorityKeyIdentifier takes the key id
    // from the certificate itself.
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    X509_EXTENSION* extension =
        Check(X509V3_EXT_conf_nid(nullptr, &context, nid, value), "extension");
    // X509_add_ext stores a copy, so the local extension is freed before the result is checked, on
    // success and failure alike.
    const int added = X509_add_ext(x509, extension, -1);
    X509_EXTENSION_free(extension);
    Check(added, "add extension");
}

void AddNameEntry(X509_NAME* name, const char* field, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    Check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     static_cast<int>(bytes.size()), -1, 0),
          "subject name");
}

} // namespace

std::optional<UaCertificate> UaCertificate::FromDer(const QByteArray& der)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 moves bytes past what it parsed; the whole buffer was one certificate only if the
    // parser reached the end.
    X509Ptr x509(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
    // Trailing bytes would make two certificates look alike.
    if (!x509 || bytes != reinterpret_cast<const unsigned char*>(der.constData()) + der.size())
        return std::nullopt;
    return UaCertificate(der, std::move(x509));
}

QByteArray UaCertificate::FirstOfChain(const QByteArray& chain)
{
    const auto* start = reinterpret_cast<const unsigned char*>(chain.constData());
    const unsigned char* end = start;
    const X509Ptr x509(d2i_X509(nullptr, &end, static_cast<long>(chain.size())));
    // Slices by how far the parser moved: for a 900-byte leaf followed by its CA, end - start is
    // 900 and left(900) is the leaf.
    return x509 ? chain.left(end - start) : QByteArray();
}

QByteArray UaCertificate::Thumbprint() const
{
    return QCryptographicHash::hash(der_, QCryptographicHash::Sha1);
}

QString UaCertificate::Subject() const
{
    BioPtr bio(Check(BIO_new(BIO_s_mem()), "BIO"));
    // RFC 2253 order puts the last entry first: a certificate made here with CN App and DC host
    // prints as DC=host,CN=App.
    X509_NAME_print_ex(bio.get(), X509_get_subject_name(x509_.get()), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    // The text lives in the BIO and has no terminating null, so it is copied with its length
    // before bio is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, size);
}

SystemTimePoint UaCertificate::NotBefore() const
{
    return TimeOf(X509_get0_notBefore(x509_.get()));
}

SystemTimePoint UaCertificate::NotAfter() const
{
    return TimeOf(X509_get0_notAfter(x509_.get()));
}

QStringList UaCertificate::Uris() const
{
    return AltNames(x509_.get(), GEN_URI);
}

QStringList UaCertificate::DnsNames() const
{
    return AltNames(x509_.get(), GEN_DNS);
}

int UaCertificate::KeyBits() const
{
    const EVP_PKEY* key = X509_get0_pubkey(x509_.get());
    return key ? EVP_PKEY_get_bits(key) : 0;
}

bool UaCertificate::SelfSigned() const
{
    // With 0, only the names and key identifiers are compared; the signature is not verified.
    return X509_self_signed(x509_.get(), 0) == 1;
}

UaKeyPair CreateSelfSignedCertificate(const UaCertificateRequest& request)
{
    EvpPkeyPtr key(Check(EVP_RSA_gen(static_cast<unsigned>(request.keyBits)), "RSA key"));
    X509Ptr x509(Check(X509_new(), "X509"));
    Check(X509_set_version(x509.get(), X509_VERSION_3), "version");

    // A random positive serial number of 64 bits.
    unsigned char serial[8];
    Check(RAND_bytes(serial, sizeof serial), "random serial");
    // Clearing the top bit keeps the DER INTEGER positive; for example, a first byte 0xC3 becomes
    // 0x43.
    serial[0] &= 0x7f;
    BIGNUM* number = Check(BN_bin2bn(serial, sizeof serial, nullptr), "serial");
    const bool serialSet = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x509.get()));
    BN_free(number);
    Check(serialSet ? 1 : 0, "serial");

    const time_t from = std::chrono::system_clock::to_time_t(request.notBefore);
    // The end is notBefore plus the validity in whole seconds; the default of 5 * 365 + 1 days
    // puts the end 1826 days after notBefore.
    const time_t until = std::chrono::system_clock::to_time_t(
        request.notBefore + std::chrono::duration_cast<std::chrono::seconds>(request.validity));
    Check(ASN1_TIME_set(X509_getm_notBefore(x509.get()), from), "notBefore");
    Check(ASN1_TIME_set(X509_getm_notAfter(x509.get()), until), "notAfter");

    X509_NAME* name = X509_get_subject_name(x509.get());
    AddNameEntry(name, "CN", request.applicationName);
    if (!request.hostName.isEmpty())
        AddNameEntry(name, "DC", request.hostName);
    Check(X509_set_issuer_name(x509.get(), name), "issuer");
    Check(X509_set_pubkey(x509.get(), key.get()), "public key");

    GENERAL_NAMES* names = Check(sk_GENERAL_NAME_new_null(), "subjectAltName");
    try {
        AddAltName(names, GEN_URI, request.applicationUri);
        if (!request.hostName.isEmpty())
            AddAltName(names, GEN_DNS, request.hostName);
    } catch (...) {
        GENERAL_NAMES_free(names);
        throw;
    }
    // The stack is encoded into the extension, so it is freed on both outcomes before the result
    // is checked.
    const int added = X509_add1_ext_i2d(x509.get(), NID_subject_alt_name, names, 0, 0);
    GENERAL_NAMES_free(names);
    Check(added, "subjectAltName");
    AddExtension(x509.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(x509.get(), NID_key_usage,
                 "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,"
                 "keyCertSign");
    AddExtension(x509.get(), NID_ext_key_usage, "serverAuth,clientAuth");
    // This must come before the authority key identifier, whose keyid is read from this extension
    // of the issuer, here the same certificate.
    AddExtension(x509.get(), NID_subject_key_identifier, "hash");
    AddExtension(x509.get(), NID_authority_key_identifier, "keyid,issuer");
    // Signing comes after every field and extension; anything added later would not be covered by
    // the signature.
    Check(X509_sign(x509.get(), key.get(), EVP_sha256()), "signature");

    unsigned char* der = nullptr;
    const int size = i2d_X509(x509.get(), &der);
    Check(size, "DER");
    const QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    // The dereference relies on FromDer accepting the DER that i2d_X509 produced just above.
    return UaKeyPair{*UaCertificate::FromDer(bytes), std::move(key)};
}

QByteArray PrivateKeyToPem(EVP_PKEY* key)
{
    BioPtr bio(Check(BIO_new(BIO_s_mem()), "BIO"));
    Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr),
          "write private key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

EvpPkeyPtr PrivateKeyFromPem(const QByteArray& pem)
{
    BioPtr bio(Check(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), "BIO"));
    // A key that asks for a passphrase is refused instead of prompting a terminal.
    pem_password_cb* noPassphrase = [](char*, int, int, void*) {
        return -1;
    };
    return EvpPkeyPtr(Check(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr),
                            "read private key"));
}

bool KeyMatches(const UaCertificate& certificate, EVP_PKEY* key)
{
    return X509_check_private_key(certificate.Handle(), key) == 1;
}
