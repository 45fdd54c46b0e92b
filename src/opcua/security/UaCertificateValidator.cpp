/*
 * Checks a client's certificate step by step and returns the first failing status, or 0 when every
 * step passes: DER parse, RSA key size for the policy, the chain against the PKI's trusted and
 * issuer lists (with CRLs when any exist), then client key usage. VerifyChain builds a new OpenSSL
 * store from the PKI on each call, so changes to the lists apply to the next check. StatusOf maps
 * OpenSSL verification errors onto OPC UA certificate status codes, and CertificateStatusName
 * turns such codes back into text.
 */
#include "UaCertificateValidator.h"

#include <openssl/x509v3.h>

namespace {

using Status = UaCertificateStatus;

// The status of an OpenSSL verification error: the issuer's variant when
// the error is about a certificate above the client's own.
quint32 StatusOf(int error, bool issuer)
{
    // Time, revocation and use errors have issuer variants; chain-building errors give Untrusted
    // at any depth; other errors, such as a bad signature, fall to BadCertificateInvalid.
    switch (error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return issuer ? Status::BadCertificateIssuerTimeInvalid : Status::BadCertificateTimeInvalid;
    case X509_V_ERR_CERT_REVOKED:
        return issuer ? Status::BadCertificateIssuerRevoked : Status::BadCertificateRevoked;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
        return issuer ? Status::BadCertificateIssuerRevocationUnknown
                      : Status::BadCertificateRevocationUnknown;
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
    case X509_V_ERR_INVALID_CA:
        return issuer ? Status::BadCertificateIssuerUseNotAllowed
                      : Status::BadCertificateUseNotAllowed;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return Status::BadCertificateUntrusted;
    default:
        return Status::BadCertificateInvalid;
    }
}

// An OPC UA client signs and encrypts with its key.
bool UsableByAClient(X509* x509)
{
    // A certificate without keyUsage reports every bit set, so it passes this test.
    const uint32_t usage = X509_get_key_usage(x509);
    constexpr uint32_t needed = KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT;
    if ((usage & needed) != needed)
        return false;
    // Extended key usage restricts only when it is present; in that case it must name clientAuth.
    if (X509_get_extension_flags(x509) & EXFLAG_XKUSAGE)
        return (X509_get_extended_key_usage(x509) & XKU_SSL_CLIENT) != 0;
    return true;
}

} // namespace

quint32 UaCertificateValidator::Validate(const QByteArray& der, KeyLength keyLength,
                                         SystemTimePoint now) const
{
    const std::optional<UaCertificate> certificate = UaCertificate::FromDer(der);
    if (!certificate)
        return Status::BadCertificateInvalid;
    // With the default KeyLength the key must be RSA with 2048 to 4096 bits inclusive; a 1024-bit
    // RSA key or any EC key gives PolicyCheckFailed before any chain work.
    const int bits = certificate->KeyBits();
    if (EVP_PKEY_get_base_id(X509_get0_pubkey(certificate->Handle())) != EVP_PKEY_RSA ||
        bits < keyLength.minBits || bits > keyLength.maxBits)
        return Status::BadCertificatePolicyCheckFailed;
    // Only untrusted and incomplete-chain refusals are kept for the administrator; an expired or
    // revoked certificate is not copied.
    if (const quint32 status = VerifyChain(*certificate, now)) {
        if (status == Status::BadCertificateUntrusted ||
            status == Status::BadCertificateChainIncomplete)
            KeepRejected(*certificate);
        return status;
    }
    // Use is checked after the chain, so an untrusted client gets Untrusted rather than
    // UseNotAllowed.
    if (!UsableByAClient(certificate->Handle()))
        return Status::BadCertificateUseNotAllowed;
    return 0;
}

quint32 UaCertificateValidator::CheckApplicationUri(const UaCertificate& certificate,
                                                    const QString& uri)
{
    // QStringList::contains compares exactly and case-sensitively, so a URI that differs only in
    // case fails.
    return certificate.Uris().contains(uri) ? 0 : Status::BadCertificateUriInvalid;
}

quint32 UaCertificateValidator::VerifyChain(const UaCertificate& certificate,
                                            SystemTimePoint now) const
{
    X509StorePtr store(X509_STORE_new());
    // The stack only borrows the issuer handles, so sk_X509_free releases the stack alone on both
    // exits.
    STACK_OF(X509)* issuers = sk_X509_new_null();
    X509StoreCtxPtr context(X509_STORE_CTX_new());
    if (!store || !issuers || !context) {
        sk_X509_free(issuers);
        return Status::BadCertificateInvalid;
    }
    // These vectors keep the X509 objects alive until verification ends, which the borrowed
    // handles in issuers need.
    const std::vector<UaCertificate> trusted = pki_.Certificates(UaPki::List::Trusted);
    const std::vector<UaCertificate> between = pki_.Certificates(UaPki::List::Issuers);
    for (const UaCertificate& anchor : trusted)
        X509_STORE_add_cert(store.get(), anchor.Handle());
    for (const UaCertificate& issuer : between)
        sk_X509_push(issuers, issuer.Handle());
    // CRL checking is switched on only if a CRL was loaded, so a PKI without CRLs validates with
    // no revocation check; CRL_CHECK_ALL extends the check from the leaf to every issuer.
    bool crls = false;
    for (UaPki::List list : {UaPki::List::Trusted, UaPki::List::Issuers}) {
        for (const std::shared_ptr<X509_CRL>& crl : pki_.Crls(list)) {
            if (X509_STORE_add_crl(store.get(), crl.get()) == 1)
                crls = true;
        }
    }
    // PARTIAL_CHAIN lets any certificate in trusted/ end the chain, including the client's own;
    // CHECK_SS_SIGNATURE also verifies a trusted self-signed certificate's signature;
    // USE_CHECK_TIME makes the time set below count.
    unsigned long flags =
        X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_CHECK_SS_SIGNATURE | X509_V_FLAG_USE_CHECK_TIME;
    if (crls)
        flags |= X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
    X509_STORE_set_flags(store.get(), flags);

    quint32 status = Status::BadCertificateInvalid;
    if (X509_STORE_CTX_init(context.get(), store.get(), certificate.Handle(), issuers) == 1) {
        // Validity is judged at the caller's now, not at the system clock.
        X509_STORE_CTX_set_time(context.get(), 0, std::chrono::system_clock::to_time_t(now));
        // A CA without a CRL of its own is not held against the client.
        X509_STORE_CTX_set_verify_cb(context.get(), [](int ok, X509_STORE_CTX* ctx) {
            return ok || X509_STORE_CTX_get_error(ctx) == X509_V_ERR_UNABLE_TO_GET_CRL ? 1 : 0;
        });
        if (X509_verify_cert(context.get()) == 1) {
            status = 0;
        } else {
            const int error = X509_STORE_CTX_get_error(context.get());
            // Depth 0 is the client's certificate and any greater depth is an issuer: an expired
            // CA at depth 1 gives BadCertificateIssuerTimeInvalid.
            status = StatusOf(error, X509_STORE_CTX_get_error_depth(context.get()) > 0);
            // An issuer that is neither trusted nor among the issuers: a missing link.
            if (!certificate.SelfSigned() &&
                (error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
                 error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT))
                status = Status::BadCertificateChainIncomplete;
        }
    }
    sk_X509_free(issuers);
    return status;
}

void UaCertificateValidator::KeepRejected(const UaCertificate& certificate) const
{
    // Nothing is stored when rejected/ already holds MaxRejected (100) entries or this thumbprint,
    // so one client that reconnects adds at most one file.
    const QByteArray thumbprint = certificate.Thumbprint();
    // A certificate the administrator trusted in the meantime stays trusted.
    if (pki_.Count(UaPki::List::Rejected) >= MaxRejected ||
        pki_.Holds(UaPki::List::Rejected, thumbprint) ||
        pki_.Holds(UaPki::List::Trusted, thumbprint))
        return;
    try {
        pki_.Store(UaPki::List::Rejected, certificate);
    } catch (const std::runtime_error&) {
        // A full disk must not turn a refusal into a failure of the server.
    }
}

QString CertificateStatusName(quint32 status)
{
    using S = UaCertificateStatus;
    static const std::pair<quint32, const char*> names[] = {
        {S::BadCertificateInvalid, "BadCertificateInvalid"},
        {S::BadCertificatePolicyCheckFailed, "BadCertificatePolicyCheckFailed"},
        {S::BadCertificateTimeInvalid, "BadCertificateTimeInvalid"},
        {S::BadCertificateIssuerTimeInvalid, "BadCertificateIssuerTimeInvalid"},
        {S::BadCertificateUriInvalid, "BadCertificateUriInvalid"},
        {S::BadCertificateUseNotAllowed, "BadCertificateUseNotAllowed"},
        {S::BadCertificateIssuerUseNotAllowed, "BadCertificateIssuerUseNotAllowed"},
        {S::BadCertificateUntrusted, "BadCertificateUntrusted"},
        {S::BadCertificateRevocationUnknown, "BadCertificateRevocationUnknown"},
        {S::BadCertificateIssuerRevocationUnknown, "BadCertificateIssuerRevocationUnknown"},
        {S::BadCertificateRevoked, "BadCertificateRevoked"},
        {S::BadCertificateIssuerRevoked, "BadCertificateIssuerRevoked"},
        {S::BadCertificateChainIncomplete, "BadCertificateChainIncomplete"},
    };
    for (const auto& [value, name] : names) {
        if (value == status)
            return QLatin1String(name);
    }
    // Unknown codes print as eight lowercase hex digits, for example 0x80AB0000 as 0x80ab0000.
    return QStringLiteral("0x%1").arg(status, 8, 16, QLatin1Char('0'));
}
