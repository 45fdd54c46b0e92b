#pragma once

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaWellKnownIds.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

// The client's half of the protocol, enough to drive a server connection
// from tests: it writes requests as a client would and takes replies apart.
class UaTestClient {
public:
    struct Reply {
        QByteArray messageType; // "ACK", "ERR", "OPN", "MSG"
        QByteArray body;        // after the chunk's security and sequence headers
        quint32 requestId = 0;
    };

    QByteArray Hello(quint32 bufferSize = 65536, quint32 maxMessageSize = 0,
                     quint32 maxChunkCount = 0) const;
    // requestType 0 issues, 1 renews.
    QByteArray
    Open(quint32 requestType = 0, quint32 lifetimeMs = 600000,
         const QString& policy = QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#None"));
    QByteArray Close();
    // A request of the given type in MSG chunks of at most chunkSize bytes (0: one chunk).
    QByteArray Request(quint32 type, const std::function<void(UaBinaryEncoder&)>& writeBody,
                       qsizetype chunkSize = 0);

    QByteArray CreateSession(const QString& name = QStringLiteral("test"),
                             double timeoutMs = 60000);
    // Without an identity: the anonymous token.
    QByteArray ActivateSession(const std::optional<UaExtensionObject>& identity = std::nullopt);
    QByteArray CloseSession();
    QByteArray Read(const std::vector<std::pair<UaNodeId, UaAttribute>>& nodes,
                    quint32 timestampsToReturn = 2);
    QByteArray Write(const std::vector<std::pair<UaNodeId, UaVariant>>& values);
    QByteArray Browse(const UaNodeId& node, quint32 referenceType = UaId::HierarchicalReferences,
                      quint32 maxReferences = 0, quint32 direction = 0);
    QByteArray BrowseNext(const QByteArray& continuationPoint, bool release = false);
    QByteArray TranslatePath(const UaNodeId& start, const std::vector<UaQualifiedName>& path);

    static UaExtensionObject Anonymous(const QString& policyId = QStringLiteral("anonymous"));

    // Takes the server's bytes apart into messages. OPN replies teach the
    // client its channel and token, CreateSession replies its session token.
    std::vector<Reply> Receive(QByteArrayView bytes);

    // The reply's type id.
    static quint32 TypeOf(const Reply& reply);
    // The service result of a MSG reply.
    static quint32 ResultOf(const Reply& reply);
    // A decoder placed after the type id and the response header.
    static UaBinaryDecoder Payload(const Reply& reply);
    // An ERR reply's status.
    static quint32 ErrorOf(const Reply& reply);

    quint32 channelId = 0;
    quint32 tokenId = 0;
    quint32 nextSequenceNumber = 51;
    quint32 nextRequestId = 1;
    UaNodeId authenticationToken;

private:
    QByteArray pending_;
    QByteArray partialBody_;
};
