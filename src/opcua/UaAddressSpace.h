#pragma once

#include "UaItemNamespace.h"
#include "UaNamespaceZero.h"

// The whole address space as the services see it: namespace 0 and the items.
class UaAddressSpace {
public:
    UaAddressSpace(const UaServerConfig& config, const UaLimits& limits, TOpcItemServer& items,
                   SystemTimePoint startTime);

    const UaNamespaceZero& NamespaceZero() const { return zero_; }

    // Every reference of a node with what is known of its target; nothing for an unknown node.
    std::optional<std::vector<UaReferenceDescription>> Browse(const UaNodeId& id);
    UaDataValue Read(const UaNodeId& id, quint32 attributeId, SystemTimePoint now);
    quint32 Write(const UaNodeId& id, quint32 attributeId, const UaDataValue& value,
                  const OpcWriter& writer);
    // Only items have values that change: other nodes answer BadNotSupported.
    quint32 ResolveItem(const UaNodeId& id, OpcItemHandle& handle);
    // The next browse builds the item tree anew.
    void InvalidateItems() { items_.Invalidate(); }

private:
    std::optional<UaNodeSummary> Summary(const UaNodeId& id);
    UaDataValue ReadStaticNode(const UaNode& node, quint32 attributeId, SystemTimePoint now) const;

    UaNamespaceZero zero_;
    UaItemNamespace items_;
};
