/*
 * Implements the Read and Write attribute services. Each one decodes its operations from the
 * request, checks them, and writes exactly one result per operation, followed by an empty
 * diagnostics array. Checks that need no node run first, the address space answers the rest, and
 * the session's role then narrows what the client sees or may change. Write decodes the whole
 * request before storing anything, and it reports refused writes to the program through the
 * server's item interface.
 */
#include "UaErrors.h"
#include "UaItemNamespace.h"
#include "UaServer.h"
#include "UaServices.h"
#include "UaStatusCodes.h"

namespace {

// The only data encoding name accepted, and only on the Value attribute in namespace 0.
const QString DefaultBinary = QStringLiteral("Default Binary");

bool KnownAttribute(quint32 attributeId)
{
    // This relies on the ids from NodeId to AccessLevelEx being contiguous in UaAttribute. Any id
    // outside that span is refused before the address space sees it.
    return attributeId >= quint32(UaAttribute::NodeId) &&
           attributeId <= quint32(UaAttribute::AccessLevelEx);
}

// An item by its id, any other node in the usual text form.
QString NodeIdText(const UaNodeId& node)
{
    // Items keep their bare string id as the program knows it, so "Pump.Speed" stays as it is. A
    // numeric id 42 in namespace 3 becomes "ns=3;i=42".
    const QString* text = std::get_if<QString>(&node.identifier);
    if (text && node.namespaceIndex == UaItemNamespace::Index)
        return *text;
    const QString prefix = QStringLiteral("ns=%1;").arg(node.namespaceIndex);
    if (text)
        return prefix + QStringLiteral("s=") + *text;
    if (const quint32* number = std::get_if<quint32>(&node.identifier))
        return prefix + QStringLiteral("i=%1").arg(*number);
    // Guid and byte-string ids are not spelled out.
    return prefix + QStringLiteral("(opaque)");
}

// The first check that refuses a read of one node, or Good.
quint32 CheckReadValueId(quint32 attributeId, const QString& indexRange,
                         const UaQualifiedName& dataEncoding)
{
    // The first failing check decides the status. For example, an unknown attribute that also has
    // an index range reports BadAttributeIdInvalid.
    if (!KnownAttribute(attributeId))
        return UaStatus::BadAttributeIdInvalid;
    if (!indexRange.isEmpty())
        return UaStatus::BadIndexRangeInvalid;
    // An empty name means the default encoding. "Default Binary" in namespace 0 passes only on
    // Value, so the same name on DisplayName gives BadDataEncodingInvalid.
    const bool valueInDefaultEncoding = attributeId == quint32(UaAttribute::Value) &&
                                        dataEncoding.namespaceIndex == 0 &&
                                        dataEncoding.name == DefaultBinary;
    if (!dataEncoding.name.isEmpty() && !valueInDefaultEncoding)
        return UaStatus::BadDataEncodingInvalid;
    return UaStatus::Good;
}

// The access level as the session's user has it: a user who may not write
// sees no CurrentWrite, whatever the node allows.
void RestrictToUser(UaDataValue& userAccessLevel, UaRole role)
{
    constexpr quint64 CurrentWrite = 2;
    // Operate keeps the node's bits. A failed read has no value, so there is nothing to mask. For
    // any other role, a level of 3 (read and write) becomes 1.
    if (role == UaRole::Operate || userAccessLevel.value.values.empty())
        return;
    // Only a quint64 scalar is masked, and the value keeps its original type.
    if (const auto* level = std::get_if<quint64>(&userAccessLevel.value.values.front())) {
        const quint64 restricted = *level & ~CurrentWrite;
        userAccessLevel.value = UaVariant::Scalar(userAccessLevel.value.type, restricted);
    }
}

// One decoded write operation, held until the whole request has been read.
struct WriteValue {
    UaNodeId nodeId;
    quint32 attributeId = 0;
    QString indexRange;
    UaDataValue value;
};

} // namespace

void Read(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    const double maxAge = request.ReadDouble();
    const quint32 timestamps = request.ReadUInt32();
    // Header fields are checked before any operation is decoded, so a negative maxAge or an
    // out-of-range timestamps value fails the whole service.
    if (maxAge < 0)
        throw UaServiceError(UaStatus::BadMaxAgeInvalid);
    if (timestamps > quint32(UaTimestampsToReturn::Neither))
        throw UaServiceError(UaStatus::BadTimestampsToReturnInvalid);
    const auto toReturn = static_cast<UaTimestampsToReturn>(timestamps);
    const bool source = WantsSourceTimestamp(toReturn);
    const bool server = WantsServerTimestamp(toReturn);
    // Items are read from the device at each request, so the read happens now.
    const UaDateTime now = ToUaDateTime(context.now);

    const qint32 count = ReadOperationCount(request, context.server.Limits().maxNodesPerRead, 16);
    UaAddressSpace& addressSpace = context.server.AddressSpace();
    // The results array length is the request's count, so every pass of the loop writes exactly
    // one DataValue, whether refused or not.
    response.WriteArrayLength(count);
    for (qint32 i = 0; i < count; ++i) {
        const UaNodeId nodeId = request.ReadNodeId();
        const quint32 attributeId = request.ReadUInt32();
        const QString indexRange = request.ReadString();
        const UaQualifiedName dataEncoding = request.ReadQualifiedName();
        UaDataValue result;
        // A refusal affects only this operation: it becomes a failure DataValue and the loop moves
        // on.
        if (const quint32 refusal = CheckReadValueId(attributeId, indexRange, dataEncoding))
            result = AttributeFailure(refusal);
        else
            result = addressSpace.Read(nodeId, attributeId, context.now);
        // Masking happens after the read, so the node's real level is narrowed. Failure results
        // hold no value and stay unchanged.
        if (attributeId == quint32(UaAttribute::UserAccessLevel))
            RestrictToUser(result, context.session->role);
        // A source timestamp is set only on Value. The server timestamp goes on every result,
        // failures included.
        if (source && attributeId == quint32(UaAttribute::Value))
            result.sourceTimestamp = now;
        if (server)
            result.serverTimestamp = now;
        response.WriteDataValue(result);
    }
    response.WriteArrayLength(0); // diagnostic infos
}

void Write(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    const qint32 count = ReadOperationCount(request, context.server.Limits().maxNodesPerWrite, 11);
    // The whole request is decoded before the first value is stored, so that
    // a malformed request changes nothing.
    std::vector<WriteValue> writes(count);
    for (WriteValue& write : writes) {
        write.nodeId = request.ReadNodeId();
        write.attributeId = request.ReadUInt32();
        write.indexRange = request.ReadString();
        write.value = request.ReadDataValue();
    }
    UaAddressSpace& addressSpace = context.server.AddressSpace();
    const UaSession& session = *context.session;
    // The writer is built once from the session's client name and user, then used for every write
    // and every refusal record.
    const OpcWriter writer{session.client.name, session.user};
    response.WriteArrayLength(count);
    for (const WriteValue& write : writes) {
        quint32 status = UaStatus::Good;
        // Checks run in order: role, attribute id, index range, then the address space. A session
        // without Operate gets BadUserAccessDenied for every operation, even one with an unknown
        // attribute.
        if (session.role != UaRole::Operate)
            status = UaStatus::BadUserAccessDenied;
        else if (!KnownAttribute(write.attributeId))
            status = UaStatus::BadAttributeIdInvalid;
        else if (!write.indexRange.isEmpty())
            status = UaStatus::BadWriteNotSupported;
        else
            status = addressSpace.Write(write.nodeId, write.attributeId, write.value, writer);
        // Recorded refusals are writes to non-writable nodes or attributes, and role denials.
        // BadUserAccessDenied returned by the address space for an Operate session is not recorded
        // here.
        if (status == UaStatus::BadNotWritable ||
            (status == UaStatus::BadUserAccessDenied && session.role != UaRole::Operate))
            context.server.Items().WriteRefused(NodeIdText(write.nodeId), writer);
        response.WriteStatusCode(status);
    }
    response.WriteArrayLength(0); // diagnostic infos
}
