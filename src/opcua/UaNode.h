#pragma once

#include "UaTypes.h"
#include "UaWellKnownIds.h"

#include <functional>
#include <optional>

struct UaReference {
    quint32 referenceType = 0; // always a namespace 0 type
    bool isForward = true;
    UaNodeId target;
};

// What a browse answer tells about the node at the other end of a reference.
struct UaNodeSummary {
    UaNodeClass nodeClass = UaNodeClass::Unspecified;
    UaQualifiedName browseName;
    UaLocalizedText displayName;
    UaNodeId typeDefinition;
};

struct UaReferenceDescription {
    UaReference reference;
    UaNodeSummary target;
};

// A node of namespace 0, built once at start.
struct UaNode {
    UaNodeId id;
    UaNodeClass nodeClass = UaNodeClass::Object;
    UaQualifiedName browseName;
    UaLocalizedText displayName;
    UaLocalizedText description;
    std::vector<UaReference> references;
    UaNodeId typeDefinition;

    // Types
    bool isAbstract = false;
    // Reference types
    bool symmetric = false;
    UaLocalizedText inverseName;
    // Variables and variable types
    quint32 dataType = UaId::BaseDataType;
    qint32 valueRank = -1;
    std::function<UaVariant(SystemTimePoint now)> value;

    UaNodeSummary Summary() const { return {nodeClass, browseName, displayName, typeDefinition}; }
};

// Whether a node of the class has the attribute at all.
bool AttributeApplies(UaNodeClass nodeClass, quint32 attributeId);

UaDataValue AttributeValue(UaVariant value);
UaDataValue AttributeFailure(quint32 status);
// The attributes every node has (NodeId to UserWriteMask); nothing for the others.
std::optional<UaDataValue> ReadCommonAttribute(const UaNodeId& id, const UaNodeSummary& summary,
                                               const UaLocalizedText& description,
                                               quint32 attributeId);
