/*
 * Builds the fixed namespace-zero address space in memory: the standard folder tree, the
 * hierarchies of reference, object, variable and data types, and the Server object with its
 * status, build info and capability variables. Nodes live in a map keyed by numeric id. Add fills
 * in a node, and Link records each reference on both ends: a forward entry on the source and an
 * inverse entry on the target. Variable values are functions of the read time, so constants are
 * wrapped by Fixed and time-dependent values are computed on each read.
 */
#include "UaNamespaceZero.h"

#include "UaBinaryEncoder.h"

namespace {

// Zero is the Running value of the ServerState enumeration, used both inside ServerStatus and for
// the State variable.
constexpr qint32 ServerStateRunning = 0;
// 255 is the highest service level, reported as a fixed Byte.
constexpr quint8 ServiceLevelFull = 255;

// Shorthand for a scalar variant of the given built-in type.
UaVariant Scalar(UaType type, UaScalar value)
{
    return UaVariant::Scalar(type, std::move(value));
}

// Wraps a constant in a value function that ignores the read time; the lambda holds the value, so
// every read returns the same value.
std::function<UaVariant(SystemTimePoint)> Fixed(UaVariant value)
{
    return [value = std::move(value)](SystemTimePoint) {
        return value;
    };
}

// The value is widened to quint64 before being stored as a UInt32 scalar.
std::function<UaVariant(SystemTimePoint)> FixedUInt32(quint32 value)
{
    return Fixed(Scalar(UaType::UInt32, quint64(value)));
}

// The field order is the binary layout of the BuildInfo structure: five strings, then the build
// date. The same bytes serve both the BuildInfo variable and the middle of ServerStatus.
void WriteBuildInfo(UaBinaryEncoder& encoder, const UaServerConfig& config)
{
    encoder.WriteString(config.productUri);
    encoder.WriteString(config.manufacturerName);
    encoder.WriteString(config.productName);
    encoder.WriteString(config.softwareVersion);
    encoder.WriteString(config.buildNumber);
    encoder.WriteDateTime(ToUaDateTime(config.buildDate));
}

// Packs an already encoded body into a binary extension object under the given encoding id, the
// form structures take inside variants.
UaVariant Structure(quint32 encodingId, QByteArray body)
{
    UaExtensionObject object{UaNodeId::Numeric(encodingId), UaExtensionObject::Encoding::Binary,
                             std::move(body)};
    return Scalar(UaType::ExtensionObject, std::move(object));
}

} // namespace

UaNamespaceZero::UaNamespaceZero(const UaServerConfig& config, const UaLimits& limits,
                                 SystemTimePoint startTime)
{
    Add(UaId::RootFolder, UaNodeClass::Object, QStringLiteral("Root"), UaId::FolderType);
    Add(UaId::ObjectsFolder, UaNodeClass::Object, QStringLiteral("Objects"), UaId::FolderType);
    Add(UaId::TypesFolder, UaNodeClass::Object, QStringLiteral("Types"), UaId::FolderType);
    Add(UaId::ViewsFolder, UaNodeClass::Object, QStringLiteral("Views"), UaId::FolderType);
    Add(UaId::ObjectTypesFolder, UaNodeClass::Object, QStringLiteral("ObjectTypes"),
        UaId::FolderType);
    Add(UaId::VariableTypesFolder, UaNodeClass::Object, QStringLiteral("VariableTypes"),
        UaId::FolderType);
    Add(UaId::DataTypesFolder, UaNodeClass::Object, QStringLiteral("DataTypes"), UaId::FolderType);
    Add(UaId::ReferenceTypesFolder, UaNodeClass::Object, QStringLiteral("ReferenceTypes"),
        UaId::FolderType);
    // Root organizes Objects, Types and Views; Types organizes the four type folders, each of
    // which organizes only the root of its hierarchy.
    for (quint32 folder : {UaId::ObjectsFolder, UaId::TypesFolder, UaId::ViewsFolder})
        Link(UaId::RootFolder, UaId::Organizes, folder);
    for (quint32 folder : {UaId::ObjectTypesFolder, UaId::VariableTypesFolder,
                           UaId::DataTypesFolder, UaId::ReferenceTypesFolder})
        Link(UaId::TypesFolder, UaId::Organizes, folder);
    // Neither call depends on the other having run: Link and Add both create missing map entries,
    // and Add keeps the references already recorded.
    AddTypes();
    AddServerObject(config, limits, startTime);
}

const UaNode* UaNamespaceZero::Find(const UaNodeId& id) const
{
    // Only numeric ids in namespace zero can match; any id for which this gives 0 is treated as
    // absent.
    const quint32 number = id.NumericInNamespaceZero();
    if (number == 0)
        return nullptr;
    // constFind does not insert, so a miss leaves the map unchanged, unlike operator[].
    const auto found = nodes_.constFind(number);
    return found == nodes_.cend() ? nullptr : &found.value();
}

bool UaNamespaceZero::IsSubtypeOf(quint32 type, quint32 ancestor) const
{
    // The type trees are shallow; walking up the single supertype link is enough.
    for (int depth = 0; depth < 16 && type != 0; ++depth) {
        // A type counts as its own subtype, and this test comes before the lookup, so equal ids
        // match even when no such node exists.
        if (type == ancestor)
            return true;
        // Example: Duration against Number walks Duration, Double, Number and succeeds at the
        // third step. The walk stops after 16 steps, at a missing node, or at a type with no
        // supertype.
        const auto found = nodes_.constFind(type);
        if (found == nodes_.cend())
            return false;
        quint32 supertype = 0;
        // The supertype is the target of the inverse HasSubtype entry that Link left on the
        // subtype; if there are several the last one wins, and if there are none the walk ends at
        // 0.
        for (const UaReference& reference : found->references) {
            if (reference.referenceType == UaId::HasSubtype && !reference.isForward)
                supertype = reference.target.NumericInNamespaceZero();
        }
        type = supertype;
    }
    return false;
}

bool UaNamespaceZero::IsReferenceType(const UaNodeId& id) const
{
    const UaNode* node = Find(id);
    // True only for nodes of class ReferenceType in this namespace; unknown ids give false.
    return node && node->nodeClass == UaNodeClass::ReferenceType;
}

UaNode& UaNamespaceZero::Add(quint32 id, UaNodeClass nodeClass, const QString& name,
                             quint32 typeDefinition)
{
    // operator[] creates the entry if it is absent and otherwise reuses it without clearing its
    // references, which lets Link and AddVariable record references before the node itself is
    // added.
    UaNode& node = nodes_[id];
    node.id = UaNodeId::Numeric(id);
    node.nodeClass = nodeClass;
    // The browse name is in namespace 0 and the display name has no locale; both use the same
    // text.
    node.browseName = {0, name};
    node.displayName = {QString(), name};
    // A zero type definition means none: no typeDefinition and no HasTypeDefinition reference, as
    // with the type nodes themselves.
    if (typeDefinition) {
        node.typeDefinition = UaNodeId::Numeric(typeDefinition);
        node.references.push_back({UaId::HasTypeDefinition, true, node.typeDefinition});
    }
    return node;
}

void UaNamespaceZero::Link(quint32 source, quint32 referenceType, quint32 target)
{
    // Example: Link(Root, Organizes, Objects) gives Root a forward Organizes reference to Objects
    // and Objects an inverse one back to Root; IsSubtypeOf follows these inverse entries.
    nodes_[source].references.push_back({referenceType, true, UaNodeId::Numeric(target)});
    nodes_[target].references.push_back({referenceType, false, UaNodeId::Numeric(source)});
}

UaNode& UaNamespaceZero::AddVariable(quint32 parent, quint32 referenceType, quint32 id,
                                     const QString& name, quint32 dataType,
                                     std::function<UaVariant(SystemTimePoint)> value,
                                     quint32 typeDefinition)
{
    // Linking before Add works because Add keeps the references already on the entry; the parent
    // gets the forward reference and the variable the inverse one.
    Link(parent, referenceType, id);
    UaNode& node = Add(id, UaNodeClass::Variable, name, typeDefinition);
    node.dataType = dataType;
    // The function is called with the read time, as Fixed and the ServerStatus lambda expect.
    node.value = std::move(value);
    return node;
}

void UaNamespaceZero::AddTypes()
{
    // One row of a plain type hierarchy; a supertype of 0 marks a root, which gets no HasSubtype
    // link.
    struct Type {
        quint32 id;
        quint32 supertype;
        const char* name;
        bool isAbstract;
    };
    // Rows are added in list order, and in every table below each supertype is listed before its
    // subtypes.
    auto addTypes = [this](UaNodeClass nodeClass, std::initializer_list<Type> types) {
        for (const Type& type : types) {
            // Type nodes are added without a type definition.
            Add(type.id, nodeClass, QString::fromLatin1(type.name)).isAbstract = type.isAbstract;
            if (type.supertype)
                Link(type.supertype, UaId::HasSubtype, type.id);
        }
    };

    struct ReferenceType {
        quint32 id;
        quint32 supertype;
        const char* name;
        const char* inverseName; // none: symmetric
        bool isAbstract;
    };
    // As with the other tables, each supertype comes before its subtypes.
    static constexpr ReferenceType referenceTypes[] = {
        {UaId::References, 0, "References", nullptr, true},
        {UaId::HierarchicalReferences, UaId::References, "HierarchicalReferences",
         "InverseHierarchicalReferences", true},
        {UaId::NonHierarchicalReferences, UaId::References, "NonHierarchicalReferences", nullptr,
         true},
        {UaId::HasChild, UaId::HierarchicalReferences, "HasChild", "ChildOf", true},
        {UaId::Organizes, UaId::HierarchicalReferences, "Organizes", "OrganizedBy", false},
        {UaId::HasEventSource, UaId::HierarchicalReferences, "HasEventSource", "EventSourceOf",
         false},
        {UaId::HasNotifier, UaId::HasEventSource, "HasNotifier", "NotifierOf", false},
        {UaId::Aggregates, UaId::HasChild, "Aggregates", "AggregatedBy", true},
        {UaId::HasSubtype, UaId::HasChild, "HasSubtype", "SubtypeOf", false},
        {UaId::HasComponent, UaId::Aggregates, "HasComponent", "ComponentOf", false},
        {UaId::HasOrderedComponent, UaId::HasComponent, "HasOrderedComponent", "OrderedComponentOf",
         false},
        {UaId::HasProperty, UaId::Aggregates, "HasProperty", "PropertyOf", false},
        {UaId::HasModellingRule, UaId::NonHierarchicalReferences, "HasModellingRule",
         "ModellingRuleOf", false},
        {UaId::HasEncoding, UaId::NonHierarchicalReferences, "HasEncoding", "EncodingOf", false},
        {UaId::HasDescription, UaId::NonHierarchicalReferences, "HasDescription", "DescriptionOf",
         false},
        {UaId::HasTypeDefinition, UaId::NonHierarchicalReferences, "HasTypeDefinition",
         "TypeDefinitionOf", false},
        {UaId::GeneratesEvent, UaId::NonHierarchicalReferences, "GeneratesEvent", "GeneratedBy",
         false},
    };
    for (const ReferenceType& type : referenceTypes) {
        UaNode& node = Add(type.id, UaNodeClass::ReferenceType, QString::fromLatin1(type.name));
        node.isAbstract = type.isAbstract;
        // A reference type without an inverse name is marked symmetric; in this table that is
        // References and NonHierarchicalReferences.
        node.symmetric = type.inverseName == nullptr;
        if (type.inverseName)
            node.inverseName = {QString(), QString::fromLatin1(type.inverseName)};
        if (type.supertype)
            Link(type.supertype, UaId::HasSubtype, type.id);
    }
    // The folder organizes only References; every other reference type is reached through
    // HasSubtype.
    Link(UaId::ReferenceTypesFolder, UaId::Organizes, UaId::References);

    addTypes(
        UaNodeClass::ObjectType,
        {
            {UaId::BaseObjectType, 0, "BaseObjectType", false},
            {UaId::FolderType, UaId::BaseObjectType, "FolderType", false},
            {UaId::ServerType, UaId::BaseObjectType, "ServerType", false},
            {UaId::ServerCapabilitiesType, UaId::BaseObjectType, "ServerCapabilitiesType", false},
            {UaId::OperationLimitsType, UaId::FolderType, "OperationLimitsType", false},
        });
    Link(UaId::ObjectTypesFolder, UaId::Organizes, UaId::BaseObjectType);

    addTypes(
        UaNodeClass::VariableType,
        {
            {UaId::BaseVariableType, 0, "BaseVariableType", true},
            {UaId::BaseDataVariableType, UaId::BaseVariableType, "BaseDataVariableType", false},
            {UaId::PropertyType, UaId::BaseVariableType, "PropertyType", false},
            {UaId::ServerStatusType, UaId::BaseDataVariableType, "ServerStatusType", false},
            {UaId::BuildInfoType, UaId::BaseDataVariableType, "BuildInfoType", false},
        });
    // The type rows have no data type field, so the two structured variable types get theirs set
    // here; both entries already exist, so operator[] only updates them.
    nodes_[UaId::ServerStatusType].dataType = UaId::ServerStatusDataType;
    nodes_[UaId::BuildInfoType].dataType = UaId::BuildInfo;
    Link(UaId::VariableTypesFolder, UaId::Organizes, UaId::BaseVariableType);

    addTypes(UaNodeClass::DataType,
             {
                 {UaId::BaseDataType, 0, "BaseDataType", true},
                 {UaId::Boolean, UaId::BaseDataType, "Boolean", false},
                 {UaId::Number, UaId::BaseDataType, "Number", true},
                 {UaId::Integer, UaId::Number, "Integer", true},
                 {UaId::UInteger, UaId::Number, "UInteger", true},
                 {UaId::SByte, UaId::Integer, "SByte", false},
                 {UaId::Int16, UaId::Integer, "Int16", false},
                 {UaId::Int32, UaId::Integer, "Int32", false},
                 {UaId::Int64, UaId::Integer, "Int64", false},
                 {UaId::Byte, UaId::UInteger, "Byte", false},
                 {UaId::UInt16, UaId::UInteger, "UInt16", false},
                 {UaId::UInt32, UaId::UInteger, "UInt32", false},
                 {UaId::UInt64, UaId::UInteger, "UInt64", false},
                 {UaId::Float, UaId::Number, "Float", false},
                 {UaId::Double, UaId::Number, "Double", false},
                 {UaId::Duration, UaId::Double, "Duration", false},
                 {UaId::String, UaId::BaseDataType, "String", false},
                 {UaId::LocaleId, UaId::String, "LocaleId", false},
                 {UaId::DateTime, UaId::BaseDataType, "DateTime", false},
                 {UaId::UtcTime, UaId::DateTime, "UtcTime", false},
                 {UaId::Guid, UaId::BaseDataType, "Guid", false},
                 {UaId::ByteString, UaId::BaseDataType, "ByteString", false},
                 {UaId::XmlElement, UaId::BaseDataType, "XmlElement", false},
                 {UaId::NodeId, UaId::BaseDataType, "NodeId", false},
                 {UaId::ExpandedNodeId, UaId::BaseDataType, "ExpandedNodeId", false},
                 {UaId::StatusCode, UaId::BaseDataType, "StatusCode", false},
                 {UaId::QualifiedName, UaId::BaseDataType, "QualifiedName", false},
                 {UaId::LocalizedText, UaId::BaseDataType, "LocalizedText", false},
                 {UaId::Structure, UaId::BaseDataType, "Structure", true},
                 {UaId::BuildInfo, UaId::Structure, "BuildInfo", false},
                 {UaId::ServerStatusDataType, UaId::Structure, "ServerStatusDataType", false},
                 {UaId::DataValue, UaId::BaseDataType, "DataValue", false},
                 {UaId::DiagnosticInfo, UaId::BaseDataType, "DiagnosticInfo", false},
                 {UaId::Enumeration, UaId::BaseDataType, "Enumeration", true},
                 {UaId::ServerState, UaId::Enumeration, "ServerState", false},
             });
    // Browsing data types starts at BaseDataType; Duration, for example, sits below Double, which
    // sits below Number.
    Link(UaId::DataTypesFolder, UaId::Organizes, UaId::BaseDataType);
}

void UaNamespaceZero::AddServerObject(const UaServerConfig& config, const UaLimits& limits,
                                      SystemTimePoint startTime)
{
    // The Server object sits under Objects, and every variable below is reached from it through
    // HasProperty or HasComponent.
    Add(UaId::Server, UaNodeClass::Object, QStringLiteral("Server"), UaId::ServerType);
    Link(UaId::ObjectsFolder, UaId::Organizes, UaId::Server);

    // A one-element array holding this application's URI; valueRank 1 marks a one-dimensional
    // array.
    AddVariable(UaId::Server, UaId::HasProperty, UaId::ServerArray, QStringLiteral("ServerArray"),
                UaId::String, Fixed(UaVariant::StringArray({config.applicationUri})))
        .valueRank = 1;
    // Position in this array is the namespace index: 0 is the standard namespace and 1 the item
    // namespace from the configuration.
    AddVariable(UaId::Server, UaId::HasProperty, UaId::NamespaceArray,
                QStringLiteral("NamespaceArray"), UaId::String,
                Fixed(UaVariant::StringArray(
                    {QStringLiteral("http://opcfoundation.org/UA/"), config.itemNamespaceUri})))
        .valueRank = 1;
    AddVariable(UaId::Server, UaId::HasProperty, UaId::ServiceLevel, QStringLiteral("ServiceLevel"),
                UaId::Byte, Fixed(Scalar(UaType::Byte, quint64(ServiceLevelFull))));
    AddVariable(UaId::Server, UaId::HasProperty, UaId::Auditing, QStringLiteral("Auditing"),
                UaId::Boolean, Fixed(Scalar(UaType::Boolean, false)));

    // ServerStatus and its parts
    const UaDateTime started = ToUaDateTime(startTime);
    // BuildInfo is encoded once here. The bytes are captured by the ServerStatus lambda and by the
    // BuildInfo variable, so changes to the configuration after construction are not seen.
    QByteArray buildInfo;
    UaBinaryEncoder buildInfoEncoder(buildInfo);
    WriteBuildInfo(buildInfoEncoder, config);
    // ServerStatus is the only structure rebuilt on each read, because it carries the current
    // time.
    AddVariable(
        UaId::Server, UaId::HasComponent, UaId::ServerStatus, QStringLiteral("ServerStatus"),
        UaId::ServerStatusDataType,
        [started, buildInfo](SystemTimePoint now) {
            QByteArray body;
            UaBinaryEncoder encoder(body);
            // Fields in ServerStatusDataType order: start time, current time, state, build info,
            // seconds till shutdown, shutdown reason.
            encoder.WriteDateTime(started);
            encoder.WriteDateTime(ToUaDateTime(now));
            encoder.WriteInt32(ServerStateRunning);
            // The prebuilt BuildInfo bytes are appended to body directly, between encoder writes,
            // so this depends on the encoder always writing at the current end of body.
            body.append(buildInfo);
            encoder.WriteUInt32(0); // seconds till shutdown
            encoder.WriteLocalizedText({});
            return Structure(UaId::ServerStatusDataTypeEncoding, body);
        },
        UaId::ServerStatusType);
    // The children below repeat the ServerStatus fields as separate variables, each with its own
    // value function.
    const quint32 status = UaId::ServerStatus;
    AddVariable(status, UaId::HasComponent, UaId::ServerStatusStartTime,
                QStringLiteral("StartTime"), UaId::UtcTime,
                Fixed(Scalar(UaType::DateTime, started)), UaId::BaseDataVariableType);
    // Computed on each read, like the ServerStatus structure.
    AddVariable(
        status, UaId::HasComponent, UaId::ServerStatusCurrentTime, QStringLiteral("CurrentTime"),
        UaId::UtcTime,
        [](SystemTimePoint now) { return Scalar(UaType::DateTime, ToUaDateTime(now)); },
        UaId::BaseDataVariableType);
    // The data type is ServerState, but the value is an Int32, the encoded form of an enumeration.
    AddVariable(status, UaId::HasComponent, UaId::ServerStatusState, QStringLiteral("State"),
                UaId::ServerState, Fixed(Scalar(UaType::Int32, qint64(ServerStateRunning))),
                UaId::BaseDataVariableType);
    AddVariable(status, UaId::HasComponent, UaId::ServerStatusBuildInfo,
                QStringLiteral("BuildInfo"), UaId::BuildInfo,
                Fixed(Structure(UaId::BuildInfoEncoding, buildInfo)), UaId::BuildInfoType);
    AddVariable(status, UaId::HasComponent, UaId::ServerStatusSecondsTillShutdown,
                QStringLiteral("SecondsTillShutdown"), UaId::UInt32, FixedUInt32(0),
                UaId::BaseDataVariableType);
    AddVariable(status, UaId::HasComponent, UaId::ServerStatusShutdownReason,
                QStringLiteral("ShutdownReason"), UaId::LocalizedText,
                Fixed(Scalar(UaType::LocalizedText, UaLocalizedText{})),
                UaId::BaseDataVariableType);

    struct TextPart {
        quint32 id;
        const char* name;
        QString value;
    };
    // The text fields of BuildInfo, each a fixed String child of the BuildInfo variable; the build
    // date follows separately as a UtcTime.
    const TextPart buildParts[] = {
        {UaId::BuildInfoProductUri, "ProductUri", config.productUri},
        {UaId::BuildInfoManufacturerName, "ManufacturerName", config.manufacturerName},
        {UaId::BuildInfoProductName, "ProductName", config.productName},
        {UaId::BuildInfoSoftwareVersion, "SoftwareVersion", config.softwareVersion},
        {UaId::BuildInfoBuildNumber, "BuildNumber", config.buildNumber},
    };
    for (const TextPart& part : buildParts) {
        AddVariable(UaId::ServerStatusBuildInfo, UaId::HasComponent, part.id,
                    QString::fromLatin1(part.name), UaId::String,
                    Fixed(Scalar(UaType::String, part.value)), UaId::BaseDataVariableType);
    }
    AddVariable(UaId::ServerStatusBuildInfo, UaId::HasComponent, UaId::BuildInfoBuildDate,
                QStringLiteral("BuildDate"), UaId::UtcTime,
                Fixed(Scalar(UaType::DateTime, ToUaDateTime(config.buildDate))),
                UaId::BaseDataVariableType);

    // ServerCapabilities with the limits that are enforced
    Add(UaId::ServerCapabilities, UaNodeClass::Object, QStringLiteral("ServerCapabilities"),
        UaId::ServerCapabilitiesType);
    // Capabilities hang off Server by HasComponent, just as OperationLimits hangs off
    // ServerCapabilities below.
    Link(UaId::Server, UaId::HasComponent, UaId::ServerCapabilities);
    const quint32 capabilities = UaId::ServerCapabilities;
    AddVariable(capabilities, UaId::HasProperty, UaId::ServerProfileArray,
                QStringLiteral("ServerProfileArray"), UaId::String,
                Fixed(UaVariant::StringArray({QStringLiteral(
                    "http://opcfoundation.org/UA-Profile/Server/MicroEmbeddedDevice")})))
        .valueRank = 1;
    AddVariable(capabilities, UaId::HasProperty, UaId::LocaleIdArray,
                QStringLiteral("LocaleIdArray"), UaId::LocaleId,
                Fixed(UaVariant::StringArray({QStringLiteral("ru")})))
        .valueRank = 1;
    // The minimum sampling interval in milliseconds, published as a Duration double; the same
    // limit is passed to ReviseInterval when monitored items are created or modified.
    AddVariable(capabilities, UaId::HasProperty, UaId::MinSupportedSampleRate,
                QStringLiteral("MinSupportedSampleRate"), UaId::Duration,
                Fixed(Scalar(UaType::Double, double(limits.minSamplingInterval.count()))));
    AddVariable(capabilities, UaId::HasProperty, UaId::MaxBrowseContinuationPoints,
                QStringLiteral("MaxBrowseContinuationPoints"), UaId::UInt16,
                Fixed(Scalar(UaType::UInt16, quint64(limits.maxBrowseContinuationPoints))));
    AddVariable(capabilities, UaId::HasProperty, UaId::MaxArrayLength,
                QStringLiteral("MaxArrayLength"), UaId::UInt32, FixedUInt32(limits.maxArrayLength));
    AddVariable(capabilities, UaId::HasProperty, UaId::MaxStringLength,
                QStringLiteral("MaxStringLength"), UaId::UInt32,
                FixedUInt32(limits.maxStringLength));

    Add(UaId::OperationLimits, UaNodeClass::Object, QStringLiteral("OperationLimits"),
        UaId::OperationLimitsType);
    Link(capabilities, UaId::HasComponent, UaId::OperationLimits);
    struct Limit {
        quint32 id;
        const char* name;
        quint32 value;
    };
    // Each row becomes a fixed UInt32 property of OperationLimits, taken from the limits at
    // construction; MaxMonitoredItemsPerCall is the limit the monitored-item requests are read
    // against.
    const Limit operationLimits[] = {
        {UaId::MaxNodesPerRead, "MaxNodesPerRead", limits.maxNodesPerRead},
        {UaId::MaxNodesPerWrite, "MaxNodesPerWrite", limits.maxNodesPerWrite},
        {UaId::MaxNodesPerBrowse, "MaxNodesPerBrowse", limits.maxNodesPerBrowse},
        {UaId::MaxNodesPerRegisterNodes, "MaxNodesPerRegisterNodes",
         limits.maxNodesPerRegisterNodes},
        {UaId::MaxNodesPerTranslateBrowsePathsToNodeIds, "MaxNodesPerTranslateBrowsePathsToNodeIds",
         limits.maxNodesPerTranslateBrowsePaths},
        {UaId::MaxMonitoredItemsPerCall, "MaxMonitoredItemsPerCall",
         limits.maxMonitoredItemsPerCall},
    };
    for (const Limit& limit : operationLimits) {
        AddVariable(UaId::OperationLimits, UaId::HasProperty, limit.id,
                    QString::fromLatin1(limit.name), UaId::UInt32, FixedUInt32(limit.value));
    }
}
