#pragma once

#include "DateTime.h"
#include "UaServerSecurity.h"

#include <QByteArray>
#include <optional>

// The message security of one secure channel: OpenSecureChannel chunks are
// signed and encrypted with the certificates' RSA keys, every other chunk with
// the symmetric keys of its token. With SecurityPolicy None everything passes
// as it is. Errors throw UaProtocolError with the status to send.
class UaChannelSecurity {
public:
    explicit UaChannelSecurity(const UaServerSecurity& server) : server_(server) {}

    // The keys of one token, derived from both nonces.
    struct Keys {
        UaSymmetricKeys client;
        UaSymmetricKeys server;
    };

    const UaSecurityPolicy* Policy() const { return policy_; }
    UaSecurityMode Mode() const { return mode_; }
    const std::optional<UaCertificate>& ClientCertificate() const { return clientCertificate_; }
    // The client certificate AcceptHeader refused: its SHA-1 thumbprint and why.
    struct RefusedCertificate {
        QByteArray thumbprint;
        quint32 status = 0;
    };
    const std::optional<RefusedCertificate>& Refused() const { return refused_; }

    // True for a None channel while None is not offered: it may find the
    // server and its endpoints, nothing else.
    bool DiscoveryOnly() const;

    // The asymmetric security header of an OPN: the first fixes the policy and
    // the client's certificate (validated), a renewal must repeat them. None
    // is always accepted.
    void AcceptHeader(const QString& policyUri, const QByteArray& senderCertificate,
                      const QByteArray& receiverThumbprint, SystemTimePoint now);
    // The sequence header and body of an OPN chunk whose encrypted part
    // starts at encryptedStart, decrypted and its signature checked.
    QByteArray OpenAsymmetric(QByteArrayView chunk, qsizetype encryptedStart) const;
    // The mode the OPN asks for, checked against what is offered (None goes
    // with None only); first OPN only.
    void AcceptMode(UaSecurityMode mode);
    // The whole OPN response chunk: its asymmetric header, then the sequence
    // header and body given, signed and encrypted for the client.
    QByteArray SealAsymmetric(quint32 channelId, QByteArrayView plain) const;

    // Nothing under None.
    std::optional<Keys> DeriveKeys(const QByteArray& clientNonce,
                                   const QByteArray& serverNonce) const;

    // The sequence header and body of a MSG or CLO chunk; the first 16 bytes
    // (chunk header, channel and token id) stay as they came.
    QByteArray OpenSymmetric(QByteArrayView chunk, const std::optional<Keys>& keys) const;
    // Appends one MSG chunk with the sequence header and body given.
    void AppendSymmetric(QByteArray& out, char chunkType, quint32 channelId, quint32 tokenId,
                         QByteArrayView plain, const std::optional<Keys>& keys) const;
    // The most bytes of sequence header and body one chunk of that size carries.
    qsizetype MaxPlainPerChunk(quint32 chunkSize) const;

private:
    const UaServerSecurity& server_;
    const UaSecurityPolicy* policy_ = nullptr;
    bool headerAccepted_ = false;
    UaSecurityMode mode_ = UaSecurityMode::None;
    std::optional<UaCertificate> clientCertificate_;
    std::optional<RefusedCertificate> refused_;
};
