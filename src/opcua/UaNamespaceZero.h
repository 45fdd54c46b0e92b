#pragma once

#include "UaLimits.h"
#include "UaNode.h"
#include "UaServerConfig.h"

#include <QHash>

// The standard nodes a generic client looks for: the folders, the type
// hierarchies it browses through, and the Server object with its status,
// build information and capabilities (the limits this server enforces).
class UaNamespaceZero {
public:
    UaNamespaceZero(const UaServerConfig& config, const UaLimits& limits,
                    SystemTimePoint startTime);

    const UaNode* Find(const UaNodeId& id) const;
    // True when type is ancestor or one of its subtypes.
    bool IsSubtypeOf(quint32 type, quint32 ancestor) const;
    bool IsReferenceType(const UaNodeId& id) const;

private:
    UaNode& Add(quint32 id, UaNodeClass nodeClass, const QString& name, quint32 typeDefinition = 0);
    void Link(quint32 source, quint32 referenceType, quint32 target);
    UaNode& AddVariable(quint32 parent, quint32 referenceType, quint32 id, const QString& name,
                        quint32 dataType, std::function<UaVariant(SystemTimePoint)> value,
                        quint32 typeDefinition = UaId::PropertyType);
    void AddTypes();
    void AddServerObject(const UaServerConfig& config, const UaLimits& limits,
                         SystemTimePoint startTime);

    QHash<quint32, UaNode> nodes_;
};
