#pragma once

#include "UaPki.h"

// The status codes of certificate checks, with their values on the wire.
struct UaCertificateStatus {
    static constexpr quint32 BadCertificateInvalid = 0x80120000;
    static constexpr quint32 BadCertificatePolicyCheckFailed = 0x81140000;
    static constexpr quint32 BadCertificateTimeInvalid = 0x80140000;
    static constexpr quint32 BadCertificateIssuerTimeInvalid = 0x80150000;
    static constexpr quint32 BadCertificateUriInvalid = 0x80170000;
    static constexpr quint32 BadCertificateUseNotAllowed = 0x80180000;
    static constexpr quint32 BadCertificateIssuerUseNotAllowed = 0x80190000;
    static constexpr quint32 BadCertificateUntrusted = 0x801A0000;
    static constexpr quint32 BadCertificateRevocationUnknown = 0x801B0000;
    static constexpr quint32 BadCertificateIssuerRevocationUnknown = 0x801C0000;
    static constexpr quint32 BadCertificateRevoked = 0x801D0000;
    static constexpr quint32 BadCertificateIssuerRevoked = 0x801E0000;
    static constexpr quint32 BadCertificateChainIncomplete = 0x810D0000;
};

// Checks a client's application instance certificate against the store: its
// structure and signature, the chain to a trusted certificate (the
// certificate itself or a CA in trusted/, with CAs from issuers/ between),
// validity at the time given, revocation where a CRL is present, its use for
// an OPC UA client and the key length the security policy needs. An
// untrusted certificate is copied to rejected/ for the administrator.
class UaCertificateValidator {
public:
    explicit UaCertificateValidator(const UaPki& pki) : pki_(pki) {}

    struct KeyLength {
        int minBits = 2048;
        int maxBits = 4096;
    };
    // Good (0) or the status code that says why not.
    quint32 Validate(const QByteArray& der, KeyLength keyLength, SystemTimePoint now) const;
    // Good, or BadCertificateUriInvalid when the subjectAltName lacks the URI
    // the client gives in its application description.
    static quint32 CheckApplicationUri(const UaCertificate& certificate, const QString& uri);

    // Certificates kept in rejected/ at most, so that no peer fills the disk.
    static constexpr int MaxRejected = 100;

private:
    quint32 VerifyChain(const UaCertificate& certificate, SystemTimePoint now) const;
    void KeepRejected(const UaCertificate& certificate) const;

    const UaPki& pki_;
};

// "BadCertificateUntrusted" and the like; the value in hex for another status.
QString CertificateStatusName(quint32 status);
