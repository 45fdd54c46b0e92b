/*
 * Gathers the numeric identifiers of namespace 0 that the server refers to as compile-time
 * constants of one struct: data types, reference types, object and variable types, standard
 * folders, the Server object's nodes, structure encodings and service messages, plus two enums for
 * attribute ids and node classes. Nothing here is computed. The values stand for nodes and
 * messages that OPC UA defines, so each must keep its number. The groups are not ranges and some
 * are not sorted, so values are looked up by name, never by position.
 */
#pragma once

#include <QtGlobal>

// Numeric identifiers of namespace 0 that this server uses.
struct UaId {
    // Data types
    static constexpr quint32 Boolean = 1;
    static constexpr quint32 SByte = 2;
    static constexpr quint32 Byte = 3;
    static constexpr quint32 Int16 = 4;
    static constexpr quint32 UInt16 = 5;
    static constexpr quint32 Int32 = 6;
    static constexpr quint32 UInt32 = 7;
    static constexpr quint32 Int64 = 8;
    static constexpr quint32 UInt64 = 9;
    static constexpr quint32 Float = 10;
    static constexpr quint32 Double = 11;
    static constexpr quint32 String = 12;
    static constexpr quint32 DateTime = 13;
    static constexpr quint32 Guid = 14;
    static constexpr quint32 ByteString = 15;
    static constexpr quint32 XmlElement = 16;
    static constexpr quint32 NodeId = 17;
    static constexpr quint32 ExpandedNodeId = 18;
    static constexpr quint32 StatusCode = 19;
    static constexpr quint32 QualifiedName = 20;
    static constexpr quint32 LocalizedText = 21;
    // As a built-in type number in the binary encoding, 22 denotes ExtensionObject and 24 Variant,
    // though the nodes with these ids are named Structure and BaseDataType.
    static constexpr quint32 Structure = 22;
    static constexpr quint32 DataValue = 23;
    static constexpr quint32 BaseDataType = 24;
    // DiagnosticInfo closes the built-in types: ids 1 to 25 are also the type numbers that a
    // Variant's encoding byte carries in its low six bits.
    static constexpr quint32 DiagnosticInfo = 25;
    // Number, Integer, UInteger and Enumeration are abstract data types; a value is encoded as one
    // of their concrete subtypes.
    static constexpr quint32 Number = 26;
    static constexpr quint32 Integer = 27;
    static constexpr quint32 UInteger = 28;
    static constexpr quint32 Enumeration = 29;
    // Duration, UtcTime and LocaleId are subtypes whose ids lie far from the built-in block;
    // nothing between 29 and 290 is defined here, so no loop over a range of ids fits.
    static constexpr quint32 Duration = 290;
    static constexpr quint32 UtcTime = 294;
    static constexpr quint32 LocaleId = 295;
    // A structure's data type id is not its encoding id: BuildInfo 338 travels as
    // BuildInfoEncoding 340, and ServerStatusDataType 862 as ServerStatusDataTypeEncoding 864.
    static constexpr quint32 BuildInfo = 338;
    static constexpr quint32 ServerState = 852;
    static constexpr quint32 ServerStatusDataType = 862;

    // Reference types
    static constexpr quint32 References = 31;
    // Reference type ids run from 31 to 49 with 42 and 43 absent, so treat them as single values,
    // not as a range.
    static constexpr quint32 NonHierarchicalReferences = 32;
    static constexpr quint32 HierarchicalReferences = 33;
    // HasChild and Aggregates are abstract: no reference has those types itself, only subtypes
    // such as HasComponent and HasProperty.
    static constexpr quint32 HasChild = 34;
    static constexpr quint32 Organizes = 35;
    static constexpr quint32 HasEventSource = 36;
    static constexpr quint32 HasModellingRule = 37;
    static constexpr quint32 HasEncoding = 38;
    static constexpr quint32 HasDescription = 39;
    static constexpr quint32 HasTypeDefinition = 40;
    static constexpr quint32 GeneratesEvent = 41;
    static constexpr quint32 Aggregates = 44;
    static constexpr quint32 HasSubtype = 45;
    static constexpr quint32 HasProperty = 46;
    static constexpr quint32 HasComponent = 47;
    static constexpr quint32 HasNotifier = 48;
    static constexpr quint32 HasOrderedComponent = 49;

    // Object and variable types
    static constexpr quint32 BaseObjectType = 58;
    static constexpr quint32 FolderType = 61;
    static constexpr quint32 BaseVariableType = 62;
    static constexpr quint32 BaseDataVariableType = 63;
    static constexpr quint32 PropertyType = 68;
    static constexpr quint32 ServerType = 2004;
    static constexpr quint32 ServerCapabilitiesType = 2013;
    static constexpr quint32 ServerStatusType = 2138;
    static constexpr quint32 BuildInfoType = 3051;
    static constexpr quint32 OperationLimitsType = 11564;

    // Folders
    static constexpr quint32 RootFolder = 84;
    // The standard folder ids are contiguous, 84 to 91, with RootFolder at the top of the address
    // space.
    static constexpr quint32 ObjectsFolder = 85;
    static constexpr quint32 TypesFolder = 86;
    static constexpr quint32 ViewsFolder = 87;
    static constexpr quint32 ObjectTypesFolder = 88;
    static constexpr quint32 VariableTypesFolder = 89;
    static constexpr quint32 DataTypesFolder = 90;
    static constexpr quint32 ReferenceTypesFolder = 91;

    // The Server object
    static constexpr quint32 Server = 2253;
    // From Server, 2253, to ServerProfileArray, 2269, the ids are contiguous; after that they
    // jump, for example LocaleIdArray to 2271, MaxBrowseContinuationPoints to 2735 and the
    // operation limits to 11702 and above.
    static constexpr quint32 ServerArray = 2254;
    static constexpr quint32 NamespaceArray = 2255;
    static constexpr quint32 ServerStatus = 2256;
    static constexpr quint32 ServerStatusStartTime = 2257;
    static constexpr quint32 ServerStatusCurrentTime = 2258;
    static constexpr quint32 ServerStatusState = 2259;
    static constexpr quint32 ServerStatusBuildInfo = 2260;
    static constexpr quint32 BuildInfoProductName = 2261;
    static constexpr quint32 BuildInfoProductUri = 2262;
    static constexpr quint32 BuildInfoManufacturerName = 2263;
    static constexpr quint32 BuildInfoSoftwareVersion = 2264;
    static constexpr quint32 BuildInfoBuildNumber = 2265;
    static constexpr quint32 BuildInfoBuildDate = 2266;
    static constexpr quint32 ServiceLevel = 2267;
    static constexpr quint32 ServerCapabilities = 2268;
    static constexpr quint32 ServerProfileArray = 2269;
    static constexpr quint32 LocaleIdArray = 2271;
    static constexpr quint32 MinSupportedSampleRate = 2272;
    static constexpr quint32 MaxBrowseContinuationPoints = 2735;
    static constexpr quint32 ServerStatusSecondsTillShutdown = 2992;
    static constexpr quint32 ServerStatusShutdownReason = 2993;
    static constexpr quint32 Auditing = 2994;
    static constexpr quint32 MaxArrayLength = 11702;
    static constexpr quint32 MaxStringLength = 11703;
    static constexpr quint32 OperationLimits = 11704;
    // This group is not in numeric order: MaxMonitoredItemsPerCall, 11714, stands before
    // MaxNodesPerWrite, 11707.
    static constexpr quint32 MaxNodesPerRead = 11705;
    static constexpr quint32 MaxMonitoredItemsPerCall = 11714;
    static constexpr quint32 MaxNodesPerWrite = 11707;
    static constexpr quint32 MaxNodesPerBrowse = 11710;
    static constexpr quint32 MaxNodesPerRegisterNodes = 11711;
    static constexpr quint32 MaxNodesPerTranslateBrowsePathsToNodeIds = 11712;

    // Binary encodings of structures
    static constexpr quint32 AnonymousIdentityTokenEncoding = 321;
    // The user identity token of ActivateSession arrives as an extension object whose type id is
    // one of these encodings.
    static constexpr quint32 UserNameIdentityTokenEncoding = 324;
    static constexpr quint32 BuildInfoEncoding = 340;
    static constexpr quint32 ServerStatusDataTypeEncoding = 864;

    // Service messages (binary encodings)
    static constexpr quint32 ServiceFault = 397;
    // Each response id is its request id plus three, for example 422 and 425, 631 and 634, 826 and
    // 829.
    static constexpr quint32 FindServersRequest = 422;
    static constexpr quint32 FindServersResponse = 425;
    static constexpr quint32 GetEndpointsRequest = 428;
    static constexpr quint32 GetEndpointsResponse = 431;
    static constexpr quint32 FindServersOnNetworkRequest = 12208;
    static constexpr quint32 OpenSecureChannelRequest = 446;
    static constexpr quint32 OpenSecureChannelResponse = 449;
    // Closing a secure channel has no response message in OPC UA, so this request stands alone.
    static constexpr quint32 CloseSecureChannelRequest = 452;
    static constexpr quint32 CreateSessionRequest = 461;
    static constexpr quint32 CreateSessionResponse = 464;
    static constexpr quint32 ActivateSessionRequest = 467;
    static constexpr quint32 ActivateSessionResponse = 470;
    static constexpr quint32 CloseSessionRequest = 473;
    static constexpr quint32 CloseSessionResponse = 476;
    static constexpr quint32 BrowseRequest = 527;
    static constexpr quint32 BrowseResponse = 530;
    static constexpr quint32 BrowseNextRequest = 533;
    static constexpr quint32 BrowseNextResponse = 536;
    static constexpr quint32 TranslateBrowsePathsToNodeIdsRequest = 554;
    static constexpr quint32 TranslateBrowsePathsToNodeIdsResponse = 557;
    static constexpr quint32 RegisterNodesRequest = 560;
    static constexpr quint32 RegisterNodesResponse = 563;
    static constexpr quint32 UnregisterNodesRequest = 566;
    static constexpr quint32 UnregisterNodesResponse = 569;
    static constexpr quint32 ReadRequest = 631;
    static constexpr quint32 ReadResponse = 634;
    static constexpr quint32 WriteRequest = 673;
    static constexpr quint32 WriteResponse = 676;
    static constexpr quint32 CreateMonitoredItemsRequest = 751;
    static constexpr quint32 CreateMonitoredItemsResponse = 754;
    static constexpr quint32 ModifyMonitoredItemsRequest = 763;
    static constexpr quint32 ModifyMonitoredItemsResponse = 766;
    static constexpr quint32 SetMonitoringModeRequest = 769;
    static constexpr quint32 SetMonitoringModeResponse = 772;
    static constexpr quint32 DeleteMonitoredItemsRequest = 781;
    static constexpr quint32 DeleteMonitoredItemsResponse = 784;
    static constexpr quint32 CreateSubscriptionRequest = 787;
    static constexpr quint32 CreateSubscriptionResponse = 790;
    static constexpr quint32 ModifySubscriptionRequest = 793;
    static constexpr quint32 ModifySubscriptionResponse = 796;
    static constexpr quint32 SetPublishingModeRequest = 799;
    static constexpr quint32 SetPublishingModeResponse = 802;
    static constexpr quint32 PublishRequest = 826;
    static constexpr quint32 PublishResponse = 829;
    static constexpr quint32 RepublishRequest = 832;
    static constexpr quint32 RepublishResponse = 835;
    static constexpr quint32 TransferSubscriptionsRequest = 841;
    static constexpr quint32 TransferSubscriptionsResponse = 844;
    static constexpr quint32 DeleteSubscriptionsRequest = 847;
    static constexpr quint32 DeleteSubscriptionsResponse = 850;

    // Notifications and filters
    static constexpr quint32 DataChangeFilterEncoding = 724;
    // These are encoding ids like those above: a data change filter comes in, and a data change
    // notification goes out, as an extension object with this type id.
    static constexpr quint32 DataChangeNotificationEncoding = 811;
};

// Attribute identifiers.
enum class UaAttribute : quint32 {
    // Attribute ids 1 to 22 are contiguous and AccessLevelEx jumps to 27, so a table indexed by
    // attribute id needs 28 entries.
    NodeId = 1,
    NodeClass = 2,
    BrowseName = 3,
    DisplayName = 4,
    Description = 5,
    WriteMask = 6,
    UserWriteMask = 7,
    IsAbstract = 8,
    Symmetric = 9,
    InverseName = 10,
    ContainsNoLoops = 11,
    EventNotifier = 12,
    Value = 13,
    DataType = 14,
    ValueRank = 15,
    ArrayDimensions = 16,
    AccessLevel = 17,
    UserAccessLevel = 18,
    MinimumSamplingInterval = 19,
    Historizing = 20,
    Executable = 21,
    UserExecutable = 22,
    AccessLevelEx = 27,
};

// Each class is one bit, 1 to 128, so classes combine into a mask: Object | Variable is 3, and
// Unspecified, 0, sets no bit.
enum class UaNodeClass : quint32 {
    Unspecified = 0,
    Object = 1,
    Variable = 2,
    Method = 4,
    ObjectType = 8,
    VariableType = 16,
    ReferenceType = 32,
    DataType = 64,
    View = 128,
};
