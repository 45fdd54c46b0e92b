/*
 * Builds OPC UA binary TCP messages for the tests and reads the server's replies back. Each
 * service request goes through Request, which encodes the type id, a request header carrying the
 * stored authentication token and the body, then splits the result into MSG chunks stamped with
 * the channel id, token id and running sequence numbers. Receive reassembles chunks from the byte
 * stream and learns the channel id, token id and authentication token from OPN and CreateSession
 * replies. So Hello, Open, CreateSession and ActivateSession must go out in that order, each reply
 * fed to Receive before the next request. The static *Of helpers decode fields of a finished
 * reply.
 */
#include "UaTestClient.h"

#include "UaMessageHeaders.h"
#include "UaTcpLayer.h"

#include <QtEndian>

namespace {

// Reads and discards the response header field by field (timestamp, request handle, service
// result, diagnostics, string table, additional header), leaving the decoder at the first field of
// the response body.
void SkipResponseHeader(UaBinaryDecoder& decoder)
{
    decoder.ReadDateTime();
    decoder.ReadUInt32();
    decoder.ReadStatusCode();
    decoder.ReadDiagnosticInfo();
    decoder.ReadStringArray();
    decoder.ReadExtensionObject();
}

// Shared by CreateMonitoredItems and ModifyMonitoredItem, so both encode the monitoring parameters
// in the same field order.
void WriteParameters(UaBinaryEncoder& e, const UaTestClient::ItemToMonitor& item)
{
    e.WriteUInt32(item.clientHandle);
    e.WriteDouble(item.samplingInterval);
    e.WriteExtensionObject(item.filter);
    e.WriteUInt32(item.queueSize);
    e.WriteBoolean(item.discardOldest);
}

// Writes a length prefix and then each id; an empty vector writes just a length of 0.
void WriteIds(UaBinaryEncoder& e, const std::vector<quint32>& ids)
{
    e.WriteArrayLength(static_cast<qsizetype>(ids.size()));
    for (const quint32 id : ids)
        e.WriteUInt32(id);
}

std::vector<quint32> ReadIds(UaBinaryDecoder& d)
{
    return d.ReadArray<quint32>([](UaBinaryDecoder& e) { return e.ReadUInt32(); }, 4);
}

// Keeps only data change notifications and flattens the items of all of them into one list in
// arrival order. Any other notification data is skipped whole, because the extension object was
// already read as one unit.
UaTestClient::NotificationMessage ReadNotificationMessage(UaBinaryDecoder& d)
{
    UaTestClient::NotificationMessage message;
    message.sequenceNumber = d.ReadUInt32();
    message.publishTime = d.ReadDateTime();
    const qint32 count = d.ReadArrayLength(3);
    for (qint32 i = 0; i < count; ++i) {
        const UaExtensionObject data = d.ReadExtensionObject();
        if (!data.typeId.IsNumeric(UaId::DataChangeNotificationEncoding))
            continue;
        UaBinaryDecoder body(data.body);
        // Only the monitored item list is read; anything after it in the body is left unread,
        // since the body decoder is discarded.
        const qint32 items = body.ReadArrayLength(5);
        for (qint32 j = 0; j < items; ++j) {
            UaTestClient::Notification notification;
            notification.clientHandle = body.ReadUInt32();
            notification.value = body.ReadDataValue();
            message.notifications.push_back(std::move(notification));
        }
    }
    return message;
}

} // namespace

// Passes bufferSize as both the receive and the send buffer size, with protocol version 0 and a
// fixed endpoint URL.
QByteArray UaTestClient::Hello(quint32 bufferSize, quint32 maxMessageSize,
                               quint32 maxChunkCount) const
{
    return EncodeHello({0, bufferSize, bufferSize, maxMessageSize, maxChunkCount,
                        QStringLiteral("opc.tcp://127.0.0.1:4840")});
}

// Builds one final OPN chunk with an asymmetric security header that carries the policy URI and an
// empty certificate and thumbprint. It writes the current channelId, which Receive updates from
// each OPN reply, so a renewal sent after the first open names the existing channel. Each call
// uses up one sequence number and one request id.
QByteArray UaTestClient::Open(quint32 requestType, quint32 lifetimeMs, const QString& policy,
                              quint32 securityMode)
{
    QByteArray out;
    BeginChunk(out, "OPN", 'F');
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(channelId);
    encoder.WriteString(policy);
    encoder.WriteByteString({});
    encoder.WriteByteString({});
    encoder.WriteUInt32(nextSequenceNumber++);
    encoder.WriteUInt32(nextRequestId++);
    encoder.WriteNodeId(UaNodeId::Numeric(UaId::OpenSecureChannelRequest));
    WriteRequestHeader(encoder, {});
    encoder.WriteUInt32(0);
    encoder.WriteUInt32(requestType);
    encoder.WriteUInt32(securityMode);
    encoder.WriteByteString(QByteArray(""));
    encoder.WriteUInt32(lifetimeMs);
    // Finishes the chunk that starts at offset 0, since out holds only this one chunk.
    FinishChunk(out, 0);
    return out;
}

// Unlike OPN, the CLO chunk uses the symmetric header of channel id and token id, both learned
// from the last OPN reply.
QByteArray UaTestClient::Close()
{
    QByteArray out;
    BeginChunk(out, "CLO", 'F');
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(channelId);
    encoder.WriteUInt32(tokenId);
    encoder.WriteUInt32(nextSequenceNumber++);
    encoder.WriteUInt32(nextRequestId++);
    encoder.WriteNodeId(UaNodeId::Numeric(UaId::CloseSecureChannelRequest));
    WriteRequestHeader(encoder, {});
    FinishChunk(out, 0);
    return out;
}

// Encodes the whole body first, then cuts it into chunks of chunkSize bytes; a chunkSize of zero
// or less sends it as a single chunk. For example, a 100-byte body with chunkSize 40 gives parts
// of 40, 40 and 20: the first two are marked 'C' and the last 'F'. Each chunk takes its own
// sequence number, but all of them share one request id.
QByteArray UaTestClient::Request(quint32 type,
                                 const std::function<void(UaBinaryEncoder&)>& writeBody,
                                 qsizetype chunkSize)
{
    QByteArray body;
    UaBinaryEncoder bodyEncoder(body);
    bodyEncoder.WriteNodeId(UaNodeId::Numeric(type));
    UaRequestHeader header;
    header.authenticationToken = authenticationToken;
    // The request handle equals the request id that the chunks carry, because nextRequestId is
    // only incremented further down.
    header.requestHandle = nextRequestId;
    WriteRequestHeader(bodyEncoder, header);
    writeBody(bodyEncoder);

    const quint32 requestId = nextRequestId++;
    const qsizetype payload = chunkSize > 0 ? chunkSize : body.size();
    QByteArray out;
    qsizetype offset = 0;
    do {
        const qsizetype part = std::min(payload, body.size() - offset);
        const qsizetype start = out.size();
        // A part that reaches the end of the body closes the message with 'F'; every earlier part
        // is an intermediate 'C' chunk.
        BeginChunk(out, "MSG", offset + part >= body.size() ? 'F' : 'C');
        UaBinaryEncoder encoder(out);
        encoder.WriteUInt32(channelId);
        encoder.WriteUInt32(tokenId);
        encoder.WriteUInt32(nextSequenceNumber++);
        encoder.WriteUInt32(requestId);
        out.append(body.mid(offset, part));
        FinishChunk(out, start);
        offset += part;
    } while (offset < body.size());
    return out;
}

// Sends a fixed client description, a 32-byte client nonce and the requested timeout. Receive
// keeps the authentication token from a Good reply, and later requests carry it.
QByteArray UaTestClient::CreateSession(const QString& name, double timeoutMs)
{
    return Request(UaId::CreateSessionRequest, [&](UaBinaryEncoder& e) {
        e.WriteString(QStringLiteral("urn:test:client"));
        e.WriteString({});
        e.WriteLocalizedText({{}, QStringLiteral("test client")});
        e.WriteUInt32(1); // client
        e.WriteString({});
        e.WriteString({});
        e.WriteNullArray();
        e.WriteString({});
        e.WriteString(QStringLiteral("opc.tcp://127.0.0.1:4840"));
        e.WriteString(name);
        e.WriteByteString(QByteArray(32, 'n'));
        e.WriteByteString({});
        e.WriteDouble(timeoutMs);
        e.WriteUInt32(0);
    });
}

// When no identity is given, sends the anonymous token from Anonymous(). The header only holds the
// session's authentication token if the CreateSession reply went through Receive first.
QByteArray UaTestClient::ActivateSession(const std::optional<UaExtensionObject>& identity)
{
    return Request(UaId::ActivateSessionRequest, [&](UaBinaryEncoder& e) {
        e.WriteString({});
        e.WriteByteString({});
        e.WriteNullArray();
        e.WriteStringArray({QStringLiteral("ru")});
        e.WriteExtensionObject(identity.value_or(Anonymous()));
        e.WriteString({});
        e.WriteByteString({});
    });
}

QByteArray UaTestClient::CloseSession()
{
    // The single boolean asks the server to delete the session's subscriptions as well.
    return Request(UaId::CloseSessionRequest, [](UaBinaryEncoder& e) { e.WriteBoolean(true); });
}

// Requests each node's attribute with max age 0, an empty index range and the default data
// encoding.
QByteArray UaTestClient::Read(const std::vector<std::pair<UaNodeId, UaAttribute>>& nodes,
                              quint32 timestampsToReturn)
{
    return Request(UaId::ReadRequest, [&](UaBinaryEncoder& e) {
        e.WriteDouble(0);
        e.WriteUInt32(timestampsToReturn);
        e.WriteArrayLength(static_cast<qsizetype>(nodes.size()));
        for (const auto& [node, attribute] : nodes) {
            e.WriteNodeId(node);
            e.WriteUInt32(quint32(attribute));
            e.WriteString({});
            e.WriteQualifiedName({});
        }
    });
}

// Writes each value to the Value attribute with no index range; only the value field of the data
// value is set.
QByteArray UaTestClient::Write(const std::vector<std::pair<UaNodeId, UaVariant>>& values)
{
    return Request(UaId::WriteRequest, [&](UaBinaryEncoder& e) {
        e.WriteArrayLength(static_cast<qsizetype>(values.size()));
        for (const auto& [node, value] : values) {
            e.WriteNodeId(node);
            e.WriteUInt32(quint32(UaAttribute::Value));
            e.WriteString({});
            UaDataValue dataValue;
            dataValue.value = value;
            e.WriteDataValue(dataValue);
        }
    });
}

// Browses a single node in the default view, following referenceType and its subtypes in the given
// direction. maxReferences limits how many references come back per node.
QByteArray UaTestClient::Browse(const UaNodeId& node, quint32 referenceType, quint32 maxReferences,
                                quint32 direction)
{
    return Request(UaId::BrowseRequest, [&](UaBinaryEncoder& e) {
        e.WriteNodeId({});
        e.WriteDateTime(0);
        e.WriteUInt32(0);
        e.WriteUInt32(maxReferences);
        e.WriteArrayLength(1);
        e.WriteNodeId(node);
        e.WriteUInt32(direction);
        e.WriteNodeId(UaNodeId::Numeric(referenceType));
        e.WriteBoolean(true);
        e.WriteUInt32(0);
        e.WriteUInt32(0x3F);
    });
}

// With release set, the server frees the continuation point instead of returning the next
// references.
QByteArray UaTestClient::BrowseNext(const QByteArray& continuationPoint, bool release)
{
    return Request(UaId::BrowseNextRequest, [&](UaBinaryEncoder& e) {
        e.WriteBoolean(release);
        e.WriteArrayLength(1);
        e.WriteByteString(continuationPoint);
    });
}

// Translates a single browse path. Each name is one element that follows hierarchical references
// forward, subtypes included.
QByteArray UaTestClient::TranslatePath(const UaNodeId& start,
                                       const std::vector<UaQualifiedName>& path)
{
    return Request(UaId::TranslateBrowsePathsToNodeIdsRequest, [&](UaBinaryEncoder& e) {
        e.WriteArrayLength(1);
        e.WriteNodeId(start);
        e.WriteArrayLength(static_cast<qsizetype>(path.size()));
        for (const UaQualifiedName& name : path) {
            e.WriteNodeId(UaNodeId::Numeric(UaId::HierarchicalReferences));
            e.WriteBoolean(false);
            e.WriteBoolean(true);
            e.WriteQualifiedName(name);
        }
    });
}

// The token body holds only the policy id.
UaExtensionObject UaTestClient::Anonymous(const QString& policyId)
{
    QByteArray body;
    UaBinaryEncoder(body).WriteString(policyId);
    return {UaNodeId::Numeric(UaId::AnonymousIdentityTokenEncoding),
            UaExtensionObject::Encoding::Binary, body};
}

// Bytes are buffered in pending_ across calls. A chunk is decoded only once its 8-byte header and
// all of its declared size have arrived; a partial chunk waits in pending_ for the next call. ACK
// and ERR replies keep their raw body after the header.
std::vector<UaTestClient::Reply> UaTestClient::Receive(QByteArrayView bytes)
{
    pending_.append(bytes);
    std::vector<Reply> replies;
    while (pending_.size() >= 8) {
        const quint32 size = qFromLittleEndian<quint32>(pending_.constData() + 4);
        if (pending_.size() < static_cast<qsizetype>(size))
            break;
        const QByteArray chunk = pending_.left(size);
        pending_.remove(0, size);
        Reply reply;
        reply.messageType = chunk.left(3);
        UaBinaryDecoder decoder(QByteArrayView(chunk).sliced(8));
        if (reply.messageType == "ACK" || reply.messageType == "ERR") {
            reply.body = chunk.mid(8);
            replies.push_back(reply);
            continue;
        }
        // Every OPN or MSG chunk overwrites channelId, so the client follows whichever channel
        // last replied.
        channelId = decoder.ReadUInt32();
        if (reply.messageType == "OPN") {
            decoder.ReadString();
            decoder.ReadByteString();
            decoder.ReadByteString();
        } else {
            decoder.ReadUInt32(); // token
        }
        decoder.ReadUInt32(); // sequence number
        reply.requestId = decoder.ReadUInt32();
        partialBody_.append(decoder.Rest());
        // Intermediate chunks only add to partialBody_ and give no reply. The reply appears once
        // the 'F' chunk arrives, and its requestId comes from that last chunk.
        if (chunk[3] == 'C')
            continue;
        reply.body = std::exchange(partialBody_, QByteArray());
        // For OPN the body holds the protocol version followed by the security token, whose
        // channel id and token id are used for the chunks of later requests.
        if (reply.messageType == "OPN") {
            UaBinaryDecoder payload = Payload(reply);
            payload.ReadUInt32(); // protocol version
            channelId = payload.ReadUInt32();
            tokenId = payload.ReadUInt32();
        } else if (TypeOf(reply) == UaId::CreateSessionResponse && ResultOf(reply) == 0) {
            UaBinaryDecoder payload = Payload(reply);
            payload.ReadNodeId();
            authenticationToken = payload.ReadNodeId();
        }
        replies.push_back(reply);
    }
    return replies;
}

// The response type is the numeric namespace-zero node id at the start of the body. It is
// meaningful only for OPN and MSG replies.
quint32 UaTestClient::TypeOf(const Reply& reply)
{
    UaBinaryDecoder decoder(reply.body);
    return decoder.ReadNodeId().NumericInNamespaceZero();
}

// Reads just as far as the service result in the response header and does not decode the
// diagnostics after it.
quint32 UaTestClient::ResultOf(const Reply& reply)
{
    UaBinaryDecoder decoder(reply.body);
    decoder.ReadNodeId();
    decoder.ReadDateTime();
    decoder.ReadUInt32();
    return decoder.ReadStatusCode();
}

// Returns a decoder positioned at the first field after the response header, for the *Of readers.
UaBinaryDecoder UaTestClient::Payload(const Reply& reply)
{
    UaBinaryDecoder decoder(reply.body);
    decoder.ReadNodeId();
    SkipResponseHeader(decoder);
    return decoder;
}

// An ERR body starts with a little-endian status code; the body must hold at least 4 bytes.
quint32 UaTestClient::ErrorOf(const Reply& reply)
{
    return qFromLittleEndian<quint32>(reply.body.constData());
}

QByteArray UaTestClient::CreateSubscription(double publishingIntervalMs, quint32 lifetimeCount,
                                            quint32 maxKeepAliveCount, quint32 maxNotifications,
                                            bool publishingEnabled)
{
    return Request(UaId::CreateSubscriptionRequest, [&](UaBinaryEncoder& e) {
        e.WriteDouble(publishingIntervalMs);
        e.WriteUInt32(lifetimeCount);
        e.WriteUInt32(maxKeepAliveCount);
        e.WriteUInt32(maxNotifications);
        e.WriteBoolean(publishingEnabled);
        // Priority 0.
        e.WriteByte(0);
    });
}

QByteArray UaTestClient::ModifySubscription(quint32 subscriptionId, double publishingIntervalMs,
                                            quint32 lifetimeCount, quint32 maxKeepAliveCount)
{
    return Request(UaId::ModifySubscriptionRequest, [&](UaBinaryEncoder& e) {
        e.WriteUInt32(subscriptionId);
        e.WriteDouble(publishingIntervalMs);
        e.WriteUInt32(lifetimeCount);
        e.WriteUInt32(maxKeepAliveCount);
        // A maximum of 0 notifications per publish and priority 0.
        e.WriteUInt32(0);
        e.WriteByte(0);
    });
}

QByteArray UaTestClient::SetPublishingMode(bool enabled,
                                           const std::vector<quint32>& subscriptionIds)
{
    return Request(UaId::SetPublishingModeRequest, [&](UaBinaryEncoder& e) {
        e.WriteBoolean(enabled);
        WriteIds(e, subscriptionIds);
    });
}

QByteArray UaTestClient::DeleteSubscriptions(const std::vector<quint32>& subscriptionIds)
{
    return Request(UaId::DeleteSubscriptionsRequest,
                   [&](UaBinaryEncoder& e) { WriteIds(e, subscriptionIds); });
}

QByteArray UaTestClient::TransferSubscriptions(const std::vector<quint32>& subscriptionIds)
{
    return Request(UaId::TransferSubscriptionsRequest, [&](UaBinaryEncoder& e) {
        WriteIds(e, subscriptionIds);
        // Asks the server to send initial values for the transferred subscriptions.
        e.WriteBoolean(true);
    });
}

QByteArray UaTestClient::Publish(const std::vector<std::pair<quint32, quint32>>& acknowledgements)
{
    return Request(UaId::PublishRequest, [&](UaBinaryEncoder& e) {
        // Each pair acknowledges one sequence number of one subscription.
        e.WriteArrayLength(static_cast<qsizetype>(acknowledgements.size()));
        for (const auto& [subscription, sequenceNumber] : acknowledgements) {
            e.WriteUInt32(subscription);
            e.WriteUInt32(sequenceNumber);
        }
    });
}

QByteArray UaTestClient::Republish(quint32 subscriptionId, quint32 sequenceNumber)
{
    return Request(UaId::RepublishRequest, [&](UaBinaryEncoder& e) {
        e.WriteUInt32(subscriptionId);
        e.WriteUInt32(sequenceNumber);
    });
}

QByteArray UaTestClient::CreateMonitoredItems(quint32 subscriptionId,
                                              const std::vector<ItemToMonitor>& items,
                                              quint32 timestampsToReturn)
{
    return Request(UaId::CreateMonitoredItemsRequest, [&](UaBinaryEncoder& e) {
        e.WriteUInt32(subscriptionId);
        e.WriteUInt32(timestampsToReturn);
        e.WriteArrayLength(static_cast<qsizetype>(items.size()));
        // Each item uses no index range and the default data encoding; its monitoring mode comes
        // before the shared parameters.
        for (const ItemToMonitor& item : items) {
            e.WriteNodeId(item.node);
            e.WriteUInt32(item.attribute);
            e.WriteString({});
            e.WriteQualifiedName({});
            e.WriteUInt32(item.mode);
            WriteParameters(e, item);
        }
    });
}

QByteArray UaTestClient::ModifyMonitoredItem(quint32 subscriptionId, quint32 itemId,
                                             const ItemToMonitor& parameters,
                                             quint32 timestampsToReturn)
{
    return Request(UaId::ModifyMonitoredItemsRequest, [&](UaBinaryEncoder& e) {
        e.WriteUInt32(subscriptionId);
        e.WriteUInt32(timestampsToReturn);
        e.WriteArrayLength(1);
        e.WriteUInt32(itemId);
        WriteParameters(e, parameters);
    });
}

QByteArray UaTestClient::SetMonitoringMode(quint32 subscriptionId, quint32 mode,
                                           const std::vector<quint32>& itemIds)
{
    return Request(UaId::SetMonitoringModeRequest, [&](UaBinaryEncoder& e) {
        e.WriteUInt32(subscriptionId);
        e.WriteUInt32(mode);
        WriteIds(e, itemIds);
    });
}

QByteArray UaTestClient::DeleteMonitoredItems(quint32 subscriptionId,
                                              const std::vector<quint32>& itemIds)
{
    return Request(UaId::DeleteMonitoredItemsRequest, [&](UaBinaryEncoder& e) {
        e.WriteUInt32(subscriptionId);
        WriteIds(e, itemIds);
    });
}

// The deadband value is 1.0 whenever a deadband type is set and 0.0 otherwise, so deadbandType 0
// gives a filter with no deadband.
UaExtensionObject UaTestClient::DataChangeFilter(quint32 trigger, quint32 deadbandType)
{
    UaExtensionObject filter;
    filter.typeId = UaNodeId::Numeric(UaId::DataChangeFilterEncoding);
    filter.encoding = UaExtensionObject::Encoding::Binary;
    UaBinaryEncoder e(filter.body);
    e.WriteUInt32(trigger);
    e.WriteUInt32(deadbandType);
    e.WriteDouble(deadbandType ? 1.0 : 0.0);
    return filter;
}

// Fields are read in the order of the publish response. Anything after the acknowledgement results
// is not read.
UaTestClient::PublishResult UaTestClient::PublishResultOf(const Reply& reply)
{
    UaBinaryDecoder d = Payload(reply);
    PublishResult result;
    result.subscriptionId = d.ReadUInt32();
    result.availableSequenceNumbers = ReadIds(d);
    result.moreNotifications = d.ReadBoolean();
    result.message = ReadNotificationMessage(d);
    result.acknowledgementResults = ReadIds(d);
    return result;
}

UaTestClient::NotificationMessage UaTestClient::RepublishResultOf(const Reply& reply)
{
    UaBinaryDecoder d = Payload(reply);
    return ReadNotificationMessage(d);
}

std::vector<UaTestClient::CreatedItem> UaTestClient::CreatedItemsOf(const Reply& reply)
{
    UaBinaryDecoder d = Payload(reply);
    return d.ReadArray<CreatedItem>(
        [](UaBinaryDecoder& e) {
            CreatedItem item;
            item.status = e.ReadStatusCode();
            item.id = e.ReadUInt32();
            item.samplingInterval = e.ReadDouble();
            item.queueSize = e.ReadUInt32();
            // The filter result is read only to get past it, and is dropped.
            e.ReadExtensionObject();
            return item;
        },
        20);
}
