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
    // requestType 0 issues, 1 renews; securityMode 1 is None, 2 Sign.
    QByteArray
    Open(quint32 requestType = 0, quint32 lifetimeMs = 600000,
         const QString& policy = QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#None"),
         quint32 securityMode = 1);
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

    // Subscriptions and monitored items
    QByteArray CreateSubscription(double publishingIntervalMs, quint32 lifetimeCount = 30,
                                  quint32 maxKeepAliveCount = 10, quint32 maxNotifications = 0,
                                  bool publishingEnabled = true);
    QByteArray ModifySubscription(quint32 subscriptionId, double publishingIntervalMs,
                                  quint32 lifetimeCount, quint32 maxKeepAliveCount);
    QByteArray SetPublishingMode(bool enabled, const std::vector<quint32>& subscriptionIds);
    QByteArray DeleteSubscriptions(const std::vector<quint32>& subscriptionIds);
    QByteArray TransferSubscriptions(const std::vector<quint32>& subscriptionIds);
    // acknowledgements: subscription id, sequence number
    QByteArray Publish(const std::vector<std::pair<quint32, quint32>>& acknowledgements = {});
    QByteArray Republish(quint32 subscriptionId, quint32 sequenceNumber);
    struct ItemToMonitor {
        UaNodeId node;
        quint32 clientHandle = 0;
        quint32 attribute = quint32(UaAttribute::Value);
        quint32 mode = 2; // reporting
        double samplingInterval = 0;
        quint32 queueSize = 1;
        bool discardOldest = true;
        UaExtensionObject filter;
    };
    QByteArray CreateMonitoredItems(quint32 subscriptionId, const std::vector<ItemToMonitor>& items,
                                    quint32 timestampsToReturn = 2);
    // New parameters for one item, from the client handle on (the node is not sent).
    QByteArray ModifyMonitoredItem(quint32 subscriptionId, quint32 itemId,
                                   const ItemToMonitor& parameters, quint32 timestampsToReturn = 2);
    QByteArray SetMonitoringMode(quint32 subscriptionId, quint32 mode,
                                 const std::vector<quint32>& itemIds);
    QByteArray DeleteMonitoredItems(quint32 subscriptionId, const std::vector<quint32>& itemIds);
    // A data-change filter with deadband None unless another is given.
    static UaExtensionObject DataChangeFilter(quint32 trigger, quint32 deadbandType = 0);

    struct Notification {
        quint32 clientHandle = 0;
        UaDataValue value;
    };
    struct NotificationMessage {
        quint32 sequenceNumber = 0;
        UaDateTime publishTime = 0;
        // Empty for a keep-alive.
        std::vector<Notification> notifications;
    };
    struct PublishResult {
        quint32 subscriptionId = 0;
        std::vector<quint32> availableSequenceNumbers;
        bool moreNotifications = false;
        NotificationMessage message;
        std::vector<quint32> acknowledgementResults;
    };
    static PublishResult PublishResultOf(const Reply& reply);
    static NotificationMessage RepublishResultOf(const Reply& reply);
    struct CreatedItem {
        quint32 status = 0;
        quint32 id = 0;
        double samplingInterval = 0;
        quint32 queueSize = 0;
    };
    static std::vector<CreatedItem> CreatedItemsOf(const Reply& reply);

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
