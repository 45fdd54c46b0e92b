/*
 * Joins the fixed namespace 0 and the program's item namespace into one address space for the
 * Browse, Read and Write services. Each method first asks zero_ whether it holds the node and only
 * then falls back to items_, so an id that namespace 0 knows is never looked up among the items.
 * Browse adds the item roots to the Objects folder's references and fills in each reference's
 * target through Summary, which follows the same order. Static nodes answer reads from their own
 * fields, while item reads, writes and handle lookups go to UaItemNamespace, which deals with the
 * program through TOpcItemServer.
 */
#include "UaAddressSpace.h"

#include "UaStatusCodes.h"

namespace {

// Namespace 0 never changes between requests; its values are read but not
// sampled from a device.
constexpr double StaticSamplingInterval = 1000;
// The access level bit for current reads. Static nodes report only this bit, which agrees with
// Write refusing them with BadNotWritable.
constexpr quint8 CurrentRead = 1;

UaVariant ScalarOf(UaType type, UaScalar value)
{
    return UaVariant::Scalar(type, std::move(value));
}

} // namespace

UaAddressSpace::UaAddressSpace(const UaServerConfig& config, const UaLimits& limits,
                               TOpcItemServer& items, SystemTimePoint startTime)
    : zero_(config, limits, startTime), items_(items)
{}

// Namespace 0 wins when both namespaces could answer. A nullopt here means neither knows the id,
// and Browse turns that into a default summary.
std::optional<UaNodeSummary> UaAddressSpace::Summary(const UaNodeId& id)
{
    if (const UaNode* node = zero_.Find(id))
        return node->Summary();
    return items_.Summary(id);
}

std::optional<std::vector<UaReferenceDescription>> UaAddressSpace::Browse(const UaNodeId& id)
{
    std::vector<UaReference> references;
    // The node's own references are copied, so appending the item roots below never changes
    // namespace 0.
    if (const UaNode* node = zero_.Find(id)) {
        references = node->references;
        // Only the Objects folder gains the item roots, after its fixed references, so a client
        // that browses from Objects reaches the items.
        if (id.IsNumeric(UaId::ObjectsFolder)) {
            const std::vector<UaReference> roots = items_.RootReferences();
            references.insert(references.end(), roots.begin(), roots.end());
        }
    } else if (auto itemReferences = items_.References(id)) {
        references = std::move(*itemReferences);
    } else {
        return std::nullopt;
    }
    std::vector<UaReferenceDescription> descriptions;
    descriptions.reserve(references.size());
    for (UaReference& reference : references) {
        // A reference whose target is unknown is still listed, with an empty summary, rather than
        // dropped.
        UaNodeSummary target = Summary(reference.target).value_or(UaNodeSummary{});
        descriptions.push_back({std::move(reference), std::move(target)});
    }
    return descriptions;
}

quint32 UaAddressSpace::ResolveItem(const UaNodeId& id, OpcItemHandle& handle)
{
    // Namespace 0 nodes exist but have no handle, so they get BadNotSupported. The item namespace
    // decides for every other id, unknown ones included.
    if (zero_.Find(id))
        return UaStatus::BadNotSupported;
    return items_.ResolveItem(id, handle);
}

UaDataValue UaAddressSpace::Read(const UaNodeId& id, quint32 attributeId, SystemTimePoint now)
{
    if (const UaNode* node = zero_.Find(id))
        return ReadStaticNode(*node, attributeId, now);
    // Only ids in the item namespace index are forwarded. Any other id that namespace 0 lacks is
    // unknown.
    if (id.namespaceIndex == UaItemNamespace::Index)
        return items_.Read(id, attributeId);
    return AttributeFailure(UaStatus::BadNodeIdUnknown);
}

quint32 UaAddressSpace::Write(const UaNodeId& id, quint32 attributeId, const UaDataValue& value,
                              const OpcWriter& writer)
{
    // Namespace 0 is read-only: an attribute that the node class has gives BadNotWritable, and one
    // it lacks gives BadAttributeIdInvalid.
    if (const UaNode* node = zero_.Find(id)) {
        return AttributeApplies(node->nodeClass, attributeId) ? UaStatus::BadNotWritable
                                                              : UaStatus::BadAttributeIdInvalid;
    }
    if (id.namespaceIndex != UaItemNamespace::Index)
        return UaStatus::BadNodeIdUnknown;
    // Value writes go to the item namespace together with the writer, so the program learns who
    // wrote.
    if (static_cast<UaAttribute>(attributeId) == UaAttribute::Value)
        return items_.WriteValue(id, value, writer);
    // Other attributes of items are fixed; an unknown node still says so.
    const UaDataValue current = items_.Read(id, attributeId);
    // A failed read, such as BadNodeIdUnknown or BadAttributeIdInvalid, is returned unchanged. A
    // read with no status or a Good status leads to BadNotWritable.
    if (current.status && *current.status != UaStatus::Good)
        return *current.status;
    return UaStatus::BadNotWritable;
}

UaDataValue UaAddressSpace::ReadStaticNode(const UaNode& node, quint32 attributeId,
                                           SystemTimePoint now) const
{
    if (!AttributeApplies(node.nodeClass, attributeId))
        return AttributeFailure(UaStatus::BadAttributeIdInvalid);
    // Attributes shared by all node classes are answered by ReadCommonAttribute. A nullopt from it
    // hands the attribute to the switch below.
    if (auto common = ReadCommonAttribute(node.id, node.Summary(), node.description, attributeId))
        return *common;
    switch (static_cast<UaAttribute>(attributeId)) {
    case UaAttribute::IsAbstract:
        return AttributeValue(ScalarOf(UaType::Boolean, node.isAbstract));
    case UaAttribute::Symmetric:
        return AttributeValue(ScalarOf(UaType::Boolean, node.symmetric));
    case UaAttribute::InverseName:
        // A symmetric reference type has no inverse name, so the attribute is refused rather than
        // returned empty.
        if (node.symmetric)
            return AttributeFailure(UaStatus::BadAttributeIdInvalid);
        return AttributeValue(ScalarOf(UaType::LocalizedText, node.inverseName));
    case UaAttribute::EventNotifier:
        // No static node emits events, so the notifier byte is always 0.
        return AttributeValue(ScalarOf(UaType::Byte, quint64(0)));
    case UaAttribute::Value:
        // The value function gets the request's time, so a value that depends on time matches this
        // read. A node without a function reads as a null variant.
        return AttributeValue(node.value ? node.value(now) : UaVariant());
    case UaAttribute::DataType:
        return AttributeValue(ScalarOf(UaType::NodeId, UaNodeId::Numeric(node.dataType)));
    case UaAttribute::ValueRank:
        return AttributeValue(ScalarOf(UaType::Int32, qint64(node.valueRank)));
    case UaAttribute::ArrayDimensions:
        // A value of rank 1 reports one dimension whose length is 0. Every other rank reports an
        // empty dimension array.
        if (node.valueRank == 1)
            return AttributeValue(UaVariant::Array(UaType::UInt32, {quint64(0)}));
        return AttributeValue(UaVariant::Array(UaType::UInt32, {}));
    case UaAttribute::AccessLevel:
    case UaAttribute::UserAccessLevel:
        // Both levels carry CurrentRead alone. The role masking that Read applies later removes
        // nothing from them.
        return AttributeValue(ScalarOf(UaType::Byte, quint64(CurrentRead)));
    case UaAttribute::AccessLevelEx:
        return AttributeValue(ScalarOf(UaType::UInt32, quint64(CurrentRead)));
    case UaAttribute::MinimumSamplingInterval:
        return AttributeValue(ScalarOf(UaType::Double, StaticSamplingInterval));
    case UaAttribute::Historizing:
        return AttributeValue(ScalarOf(UaType::Boolean, false));
    default:
        return AttributeFailure(UaStatus::BadAttributeIdInvalid);
    }
}
