#pragma once

#include "DateTime.h"
#include "OpenSslHandles.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

// An X.509 certificate as OPC UA exchanges it (DER), with what the server
// needs to know of it.
class UaCertificate {
public:
    // Nothing when the bytes are no DER certificate.
    static std::optional<UaCertificate> FromDer(const QByteArray& der);
    // The DER bytes of the first certificate of a chain sent as one byte
    // string; empty when it does not start with one.
    static QByteArray FirstOfChain(const QByteArray& chain);

    const QByteArray& Der() const { return der_; }
    X509* Handle() const { return x509_.get(); }
    // SHA-1 of the DER bytes, as OPC UA names certificates.
    QByteArray Thumbprint() const;
    QString Subject() const;
    SystemTimePoint NotBefore() const;
    SystemTimePoint NotAfter() const;
    // The URIs and DNS names of the subjectAltName.
    QStringList Uris() const;
    QStringList DnsNames() const;
    int KeyBits() const;
    bool SelfSigned() const;

private:
    UaCertificate(QByteArray der, X509Ptr x509) : der_(std::move(der)), x509_(std::move(x509)) {}

    QByteArray der_;
    std::shared_ptr<X509> x509_;
};

// An application instance certificate with its private key.
struct UaKeyPair {
    UaCertificate certificate;
    EvpPkeyPtr privateKey;
};

struct UaCertificateRequest {
    QString applicationUri;
    QString applicationName;
    QString hostName;
    SystemTimePoint notBefore;
    std::chrono::days validity{5 * 365 + 1};
    int keyBits = 2048;
};

// A new self-signed RSA certificate, SHA-256, for an OPC UA application:
// subjectAltName with the URI and the host name, usable by server and client.
UaKeyPair CreateSelfSignedCertificate(const UaCertificateRequest& request);

// The private key as PEM (PKCS#8) and back; throws std::runtime_error.
QByteArray PrivateKeyToPem(EVP_PKEY* key);
EvpPkeyPtr PrivateKeyFromPem(const QByteArray& pem);
// True when the key belongs to the certificate.
bool KeyMatches(const UaCertificate& certificate, EVP_PKEY* key);
