/*
 * Decides which attributes a node class carries, wraps a value or a failure status into a data
 * value, and answers the attributes that every node shares. ReadCommonAttribute returns nothing
 * for class-specific attributes, so a caller can try it first and then read the rest from the
 * node's own fields, using AttributeApplies to tell a missing attribute from one the class lacks.
 */
#include "UaNode.h"

bool AttributeApplies(UaNodeClass nodeClass, quint32 attributeId)
{
    const auto attribute = static_cast<UaAttribute>(attributeId);
    // The common range comes first, so every class passes here, Unspecified included; this depends
    // on NodeId through UserWriteMask being consecutive numbers in UaAttribute.
    if (attributeId >= quint32(UaAttribute::NodeId) &&
        attributeId <= quint32(UaAttribute::UserWriteMask))
        return true;
    switch (nodeClass) {
    case UaNodeClass::Object:
        return attribute == UaAttribute::EventNotifier;
    case UaNodeClass::Variable:
        // Value through Historizing is one consecutive range; AccessLevelEx lies outside it and is
        // added on its own.
        return (attributeId >= quint32(UaAttribute::Value) &&
                attributeId <= quint32(UaAttribute::Historizing)) ||
               attribute == UaAttribute::AccessLevelEx;
    case UaNodeClass::Method:
        return attribute == UaAttribute::Executable || attribute == UaAttribute::UserExecutable;
    case UaNodeClass::ObjectType:
    case UaNodeClass::DataType:
        return attribute == UaAttribute::IsAbstract;
    case UaNodeClass::VariableType:
        return attribute == UaAttribute::IsAbstract || attribute == UaAttribute::Value ||
               attribute == UaAttribute::DataType || attribute == UaAttribute::ValueRank ||
               attribute == UaAttribute::ArrayDimensions;
    case UaNodeClass::ReferenceType:
        return attribute == UaAttribute::IsAbstract || attribute == UaAttribute::Symmetric ||
               attribute == UaAttribute::InverseName;
    case UaNodeClass::View:
        return attribute == UaAttribute::ContainsNoLoops || attribute == UaAttribute::EventNotifier;
    // A node of no class has only the common attributes above.
    case UaNodeClass::Unspecified:
        break;
    }
    return false;
}

UaDataValue AttributeValue(UaVariant value)
{
    UaDataValue result;
    result.value = std::move(value);
    return result;
}

UaDataValue AttributeFailure(quint32 status)
{
    UaDataValue result;
    result.status = status;
    return result;
}

std::optional<UaDataValue> ReadCommonAttribute(const UaNodeId& id, const UaNodeSummary& summary,
                                               const UaLocalizedText& description,
                                               quint32 attributeId)
{
    switch (static_cast<UaAttribute>(attributeId)) {
    case UaAttribute::NodeId:
        return AttributeValue(UaVariant::Scalar(UaType::NodeId, id));
    case UaAttribute::NodeClass:
        // The node class goes out as an Int32 carrying the enum's number.
        return AttributeValue(UaVariant::Scalar(UaType::Int32, qint64(summary.nodeClass)));
    case UaAttribute::BrowseName:
        return AttributeValue(UaVariant::Scalar(UaType::QualifiedName, summary.browseName));
    case UaAttribute::DisplayName:
        return AttributeValue(UaVariant::Scalar(UaType::LocalizedText, summary.displayName));
    case UaAttribute::Description:
        return AttributeValue(UaVariant::Scalar(UaType::LocalizedText, description));
    case UaAttribute::WriteMask:
    case UaAttribute::UserWriteMask:
        // Both masks are answered as 0, so no attribute is shown as writable.
        return AttributeValue(UaVariant::Scalar(UaType::UInt32, quint64(0)));
    default:
        // Class-specific attributes, and numbers outside the common set, are left to the caller.
        return std::nullopt;
    }
}
