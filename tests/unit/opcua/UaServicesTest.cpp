/*
 * Exercises the OPC UA services over an activated session against the fixture's items. This covers
 * Browse and BrowseNext with continuation points and their per-session limit, browse path
 * translation, reads of attributes by node class with timestamps and operation limits, and writes
 * with their access and type checks. Dotted item ids become branches under the Objects folder, and
 * each item is addressed by its full id in namespace 1. Later tests change the item server,
 * showing that reads see changes at once while the browse tree changes only through
 * InvalidateNamespace. Tests that need another server reset the connection before the server and
 * connect again.
 */
#include "QtPrinters.h"
#include "UaServerFixture.h"
#include "UaStatusCodes.h"

#include <algorithm>

namespace {

class UaServicesTest : public UaServerFixture {
protected:
    // Every test starts with a channel and an activated session, so requests go straight to the
    // services.
    void SetUp() override { Connect(); }

    std::vector<QString> BrowseNames(const UaNodeId& node,
                                     quint32 referenceType = UaId::HierarchicalReferences)
    {
        // Names come back in the order the server lists references; the tests below expect this to
        // follow the order in which items were added.
        const BrowseResult result = BrowseResultOf(Call(client.Browse(node, referenceType)));
        EXPECT_EQ(result.status, UaStatus::Good);
        std::vector<QString> names;
        for (const auto& target : result.targets)
            names.push_back(target.second);
        return names;
    }

    quint32 WriteOne(const QString& itemId, const UaVariant& value)
    {
        const auto statuses = StatusResults(Call(client.Write({{Item(itemId), value}})));
        // Bad is returned when the reply does not hold exactly one status, so the comparison fails
        // plainly.
        return statuses.size() == 1 ? statuses.front() : UaStatus::Bad;
    }
};

UaVariant Text(const char* text)
{
    // A String variant, used where a write must be converted to the item's own type.
    return UaVariant::Scalar(UaType::String, QString::fromUtf8(text));
}

} // namespace

TEST_F(UaServicesTest, BrowsingFromObjectsReachesEveryItemThroughItsBranches)
{
    using Names = std::vector<QString>;
    // The Server object comes first, then the top-level branches in the order their items were
    // added.
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder)),
              (Names{"Server", "Задача 1", "A"}));
    // Params is listed once, although it exists only as a prefix of "Задача 1.Params.Дата".
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("Задача 1"))),
              (Names{"Execute", "Path", "Params", "Count"}));
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("Задача 1.Params"))), (Names{"Дата"}));
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("A.B"))), (Names{"Execute"}));
    // A leaf item has no hierarchical children.
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("A.B.Execute"))), Names{});
    // Upwards and to the type, as generic clients look.
    const auto inverse =
        BrowseResultOf(Call(client.Browse(Item(QStringLiteral("A.B")), UaId::References, 0, 1)));
    ASSERT_EQ(inverse.targets.size(), 1u);
    EXPECT_EQ(inverse.targets[0].first, Item(QStringLiteral("A")));
    // Items are typed as BaseDataVariableType.
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("A.B.Execute")), UaId::HasTypeDefinition),
              (Names{"BaseDataVariableType"}));
}

TEST_F(UaServicesTest, BrowseFollowsSubtypesOfTheReferenceType)
{
    using Names = std::vector<QString>;
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::RootFolder)),
              (Names{"Objects", "Types", "Views"}));
    // HasComponent and HasProperty are both Aggregates.
    const Names children = BrowseNames(UaNodeId::Numeric(UaId::Server), UaId::Aggregates);
    for (const char* name : {"ServerArray", "NamespaceArray", "ServerStatus", "ServerCapabilities"})
        EXPECT_NE(std::find(children.begin(), children.end(), QString::fromLatin1(name)),
                  children.end())
            << name;
    // Item branches hang from Objects by Organizes, not by HasComponent, so this finds nothing.
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder), UaId::HasComponent), Names{});
    const auto refused =
        BrowseResultOf(Call(client.Browse(UaNodeId::Numeric(UaId::ObjectsFolder), UaId::Server)));
    EXPECT_EQ(refused.status, UaStatus::BadReferenceTypeIdInvalid);
    // No item has this id, so the node itself is unknown.
    const auto unknown = BrowseResultOf(Call(client.Browse(Item(QStringLiteral("Задача 2")))));
    EXPECT_EQ(unknown.status, UaStatus::BadNodeIdUnknown);
}

TEST_F(UaServicesTest, ContinuationPointsHandOutTheRestOfAReferenceList)
{
    const auto first =
        BrowseResultOf(Call(client.Browse(Item(QStringLiteral("Задача 1")), UaId::Organizes, 3)));
    ASSERT_EQ(first.targets.size(), 3u);
    ASSERT_FALSE(first.continuationPoint.isEmpty());
    const auto rest = BrowseResultOf(Call(client.BrowseNext(first.continuationPoint)));
    ASSERT_EQ(rest.targets.size(), 1u);
    EXPECT_EQ(rest.targets.back().second, QStringLiteral("Count"));
    // An empty continuation point means the list is finished.
    EXPECT_TRUE(rest.continuationPoint.isEmpty());
    // A continuation point is used up once its references are handed out, so asking with it again
    // fails.
    EXPECT_EQ(BrowseResultOf(Call(client.BrowseNext(first.continuationPoint))).status,
              UaStatus::BadContinuationPointInvalid);

    const auto released =
        BrowseResultOf(Call(client.Browse(Item(QStringLiteral("Задача 1")), UaId::Organizes, 1)));
    // The second argument releases the point without returning references; the release answers
    // Good, and afterwards the point is gone.
    EXPECT_EQ(BrowseResultOf(Call(client.BrowseNext(released.continuationPoint, true))).status,
              UaStatus::Good);
    EXPECT_EQ(BrowseResultOf(Call(client.BrowseNext(released.continuationPoint))).status,
              UaStatus::BadContinuationPointInvalid);
}

TEST_F(UaServicesTest, ContinuationPointsPerSessionAreLimited)
{
    // Each browse takes one of four children and so leaves one continuation point held by the
    // session, until the limit is reached.
    for (int i = 0; i < limits.maxBrowseContinuationPoints; ++i)
        EXPECT_EQ(BrowseResultOf(
                      Call(client.Browse(Item(QStringLiteral("Задача 1")), UaId::Organizes, 1)))
                      .status,
                  UaStatus::Good);
    // One browse past the limit finds no free continuation point.
    EXPECT_EQ(
        BrowseResultOf(Call(client.Browse(Item(QStringLiteral("Задача 1")), UaId::Organizes, 1)))
            .status,
        UaStatus::BadNoContinuationPoints);
}

TEST_F(UaServicesTest, BrowsePathsLeadToItemNodeIds)
{
    const auto reply = Call(
        client.TranslatePath(UaNodeId::Numeric(UaId::ObjectsFolder),
                             {{1, QStringLiteral("Задача 1")}, {1, QStringLiteral("Execute")}}));
    UaBinaryDecoder payload = UaTestClient::Payload(reply);
    // One result: its status, then exactly one target.
    ASSERT_EQ(payload.ReadInt32(), 1);
    EXPECT_EQ(payload.ReadStatusCode(), UaStatus::Good);
    ASSERT_EQ(payload.ReadInt32(), 1);
    EXPECT_EQ(payload.ReadExpandedNodeId().nodeId, Item(QStringLiteral("Задача 1.Execute")));

    const auto missing = Call(
        client.TranslatePath(UaNodeId::Numeric(UaId::ObjectsFolder),
                             {{1, QStringLiteral("Задача 1")}, {0, QStringLiteral("Execute")}}));
    UaBinaryDecoder missingPayload = UaTestClient::Payload(missing);
    // Skips the result count to reach the first status.
    missingPayload.ReadInt32();
    EXPECT_EQ(missingPayload.ReadStatusCode(), UaStatus::BadNoMatch);
}

TEST_F(UaServicesTest, AttributesFollowTheNodeClass)
{
    struct Case {
        const char* name;
        UaNodeId node;
        UaAttribute attribute;
        std::variant<UaVariant, quint32> expected; // a value, or a status
    };
    const UaNodeId execute = Item(QStringLiteral("Задача 1.Execute"));
    const UaNodeId count = Item(QStringLiteral("Задача 1.Count"));
    // In OPC UA, NodeClass 2 is Variable and 1 is Object, AccessLevel 3 sets the read and write
    // bits and 1 the read bit only, ValueRank −1 means scalar, and ServerState 0 is Running;
    // "Задача 1.execute" differs from a real item only by case, and it is not found.
    const Case cases[] = {
        {"item value", execute, UaAttribute::Value, UaVariant::Scalar(UaType::Boolean, false)},
        {"item node class", execute, UaAttribute::NodeClass,
         UaVariant::Scalar(UaType::Int32, qint64(2))},
        {"item browse name", execute, UaAttribute::BrowseName,
         UaVariant::Scalar(UaType::QualifiedName, UaQualifiedName{1, QStringLiteral("Execute")})},
        {"item description", execute, UaAttribute::Description,
         UaVariant::Scalar(UaType::LocalizedText,
                           UaLocalizedText{QString(), QStringLiteral("Запуск")})},
        {"Boolean data type", execute, UaAttribute::DataType,
         UaVariant::Scalar(UaType::NodeId, UaNodeId::Numeric(UaId::Boolean))},
        {"UInt16 data type", count, UaAttribute::DataType,
         UaVariant::Scalar(UaType::NodeId, UaNodeId::Numeric(UaId::UInt16))},
        {"writable item", execute, UaAttribute::AccessLevel,
         UaVariant::Scalar(UaType::Byte, quint64(3))},
        {"read-only item", count, UaAttribute::UserAccessLevel,
         UaVariant::Scalar(UaType::Byte, quint64(1))},
        {"sampling interval", execute, UaAttribute::MinimumSamplingInterval,
         UaVariant::Scalar(UaType::Double, 20.0)},
        {"scalar", execute, UaAttribute::ValueRank, UaVariant::Scalar(UaType::Int32, qint64(-1))},
        {"item has no IsAbstract", execute, UaAttribute::IsAbstract,
         UaStatus::BadAttributeIdInvalid},
        {"branch is a folder", Item(QStringLiteral("Задача 1")), UaAttribute::NodeClass,
         UaVariant::Scalar(UaType::Int32, qint64(1))},
        {"branch has no value", Item(QStringLiteral("Задача 1")), UaAttribute::Value,
         UaStatus::BadAttributeIdInvalid},
        {"unknown item", Item(QStringLiteral("Задача 1.execute")), UaAttribute::Value,
         UaStatus::BadNodeIdUnknown},
        {"namespace 2", UaNodeId::Text(QStringLiteral("x"), 2), UaAttribute::Value,
         UaStatus::BadNodeIdUnknown},
        {"server state running", UaNodeId::Numeric(UaId::ServerStatusState), UaAttribute::Value,
         UaVariant::Scalar(UaType::Int32, qint64(0))},
        {"minimum sample rate", UaNodeId::Numeric(UaId::MinSupportedSampleRate), UaAttribute::Value,
         UaVariant::Scalar(UaType::Double, 20.0)},
        {"enforced read limit", UaNodeId::Numeric(UaId::MaxNodesPerRead), UaAttribute::Value,
         UaVariant::Scalar(UaType::UInt32, quint64(limits.maxNodesPerRead))},
        {"namespaces", UaNodeId::Numeric(UaId::NamespaceArray), UaAttribute::Value,
         UaVariant::StringArray({QStringLiteral("http://opcfoundation.org/UA/"),
                                 QStringLiteral("urn:taskvane:items")})},
        {"reference type inverse name", UaNodeId::Numeric(UaId::Organizes),
         UaAttribute::InverseName,
         UaVariant::Scalar(UaType::LocalizedText,
                           UaLocalizedText{QString(), QStringLiteral("OrganizedBy")})},
        {"object has no value", UaNodeId::Numeric(UaId::Server), UaAttribute::Value,
         UaStatus::BadAttributeIdInvalid},
        {"attribute id beyond the known", UaNodeId::Numeric(UaId::Server), UaAttribute(99),
         UaStatus::BadAttributeIdInvalid},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const UaDataValue result = ReadOne(row.node, row.attribute);
        if (const auto* value = std::get_if<UaVariant>(&row.expected)) {
            // A DataValue without a status counts as Good, which is why value_or(0) is used.
            EXPECT_EQ(result.status.value_or(0), UaStatus::Good);
            EXPECT_TRUE(result.value == *value);
        } else {
            EXPECT_EQ(result.status.value_or(0), std::get<quint32>(row.expected));
        }
    }
    // An unknown item is told to the item server, as any failed look-up is.
    EXPECT_TRUE(items.events.contains(QStringLiteral("unknown Задача 1.execute")));
}

TEST_F(UaServicesTest, ReadsStampTheValueWithTheTimeOfTheRead)
{
    const auto both = ReadResults(
        Call(client.Read({{Item(QStringLiteral("A.B.Execute")), UaAttribute::Value}}, 2)));
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0].sourceTimestamp, ToUaDateTime(now));
    EXPECT_EQ(both[0].serverTimestamp, ToUaDateTime(now));
    // TimestampsToReturn 3 (Neither) leaves both timestamps out.
    const auto neither = ReadResults(
        Call(client.Read({{Item(QStringLiteral("A.B.Execute")), UaAttribute::Value}}, 3)));
    EXPECT_FALSE(neither[0].sourceTimestamp);
    EXPECT_FALSE(neither[0].serverTimestamp);
    // 4 is outside the TimestampsToReturn values, so the whole request is refused.
    EXPECT_EQ(UaTestClient::ResultOf(Call(
                  client.Read({{Item(QStringLiteral("A.B.Execute")), UaAttribute::Value}}, 4))),
              UaStatus::BadTimestampsToReturnInvalid);
    // An empty node list is refused as a whole.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.Read({}))), UaStatus::BadNothingToDo);
}

TEST_F(UaServicesTest, OperationLimitsAreEnforced)
{
    limits.maxNodesPerRead = 10;
    // SetUp built the server before the new limit was set, so it is rebuilt by Connect; the
    // connection goes first, because it was built on the old server.
    connection.reset();
    server.reset();
    client = UaTestClient();
    Connect();
    // Eleven copies of one node, one more than the limit of 10.
    std::vector<std::pair<UaNodeId, UaAttribute>> nodes(
        limits.maxNodesPerRead + 1, {UaNodeId::Numeric(2259), UaAttribute::Value});
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.Read(nodes))), UaStatus::BadTooManyOperations);
}

TEST_F(UaServicesTest, WritesPassTheItemChecksBeforeTheItemServer)
{
    struct Case {
        const char* name;
        const char* itemId;
        UaVariant value;
        quint32 status;
        const char* stored; // the item's value as text afterwards, when written
    };
    // Rows with a stored text expect the value converted to the item's type, for example "1" to
    // Boolean True or Int32 12 to "12"; rows with null must not reach the item server at all.
    const Case cases[] = {
        {"text 1 to Boolean", "Задача 1.Execute", Text("1"), UaStatus::Good, "True"},
        {"Boolean", "Задача 1.Execute", UaVariant::Scalar(UaType::Boolean, false), UaStatus::Good,
         "False"},
        {"number to string", "Задача 1.Path", UaVariant::Scalar(UaType::Int32, qint64(12)),
         UaStatus::Good, "12"},
        {"read-only", "Задача 1.Count", UaVariant::Scalar(UaType::UInt16, quint64(6)),
         UaStatus::BadNotWritable, nullptr},
        {"no value", "Задача 1.Path", UaVariant(), UaStatus::BadTypeMismatch, nullptr},
        {"no conversion", "Задача 1.Execute", Text("может быть"), UaStatus::BadTypeMismatch,
         nullptr},
        {"structure", "Задача 1.Path", UaVariant::Scalar(UaType::Guid, QUuid()),
         UaStatus::BadTypeMismatch, nullptr},
        {"array", "Задача 1.Path", UaVariant::StringArray({QStringLiteral("a")}),
         UaStatus::BadTypeMismatch, nullptr},
        {"unknown item", "Задача 1.path", Text("x"), UaStatus::BadNodeIdUnknown, nullptr},
        {"branch", "Задача 1", Text("x"), UaStatus::BadAttributeIdInvalid, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Clearing the log makes back() this row's write and limits the search for "write" to this
        // row.
        items.events.clear();
        const QString itemId = QString::fromUtf8(row.itemId);
        EXPECT_EQ(WriteOne(itemId, row.value), row.status);
        if (row.stored) {
            EXPECT_EQ(items.events.back(),
                      QStringLiteral("write %1 %2").arg(itemId, QString::fromUtf8(row.stored)));
            // The value read back from the item server, converted to text, must match what was
            // written.
            EXPECT_EQ(ConvertOpcValue(items.ValueOf(itemId), OpcVarType::String),
                      OpcValue(QString::fromUtf8(row.stored)));
        } else {
            // Joining lets one search cover every logged event.
            EXPECT_FALSE(items.events.join(u'|').contains(QStringLiteral("write")));
        }
    }
}

TEST_F(UaServicesTest, ARemovedItemAnswersAsUnknownAndTheTreeChangesOnlyWhenInvalidated)
{
    using Names = std::vector<QString>;
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder)),
              (Names{"Server", "Задача 1", "A"}));
    // Read sees the removal from the item server at once.
    items.Remove(QStringLiteral("A.B.Execute"));
    EXPECT_EQ(ReadOne(Item(QStringLiteral("A.B.Execute")), UaAttribute::Value).status,
              UaStatus::BadNodeIdUnknown);
    items.Add(QStringLiteral("Новая"), OpcValue(quint16(1)));
    // The browse tree is still the earlier one, so neither the removal nor the new item shows yet.
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder)),
              (Names{"Server", "Задача 1", "A"}));
    // Rebuilding drops branch A, whose only item is gone, and adds Новая.
    server->InvalidateNamespace(now);
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder)),
              (Names{"Server", "Задача 1", "Новая"}));
}

TEST_F(UaServicesTest, DuplicateItemIdsBreakBrowsingButNotReading)
{
    // A second item with an id that already exists.
    items.Add(QStringLiteral("A.B.Execute"), OpcValue(false));
    server->InvalidateNamespace(now);
    using Names = std::vector<QString>;
    // With duplicate ids no item tree is built, so only Server remains under Objects and branch A
    // is unknown.
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder)), (Names{"Server"}));
    EXPECT_EQ(BrowseResultOf(Call(client.Browse(Item(QStringLiteral("A"))))).status,
              UaStatus::BadNodeIdUnknown);
    // Read still finds an item by that id and answers true, the value of the first one.
    EXPECT_TRUE(ReadOne(Item(QStringLiteral("A.B.Execute")), UaAttribute::Value).value ==
                UaVariant::Scalar(UaType::Boolean, true));
}

TEST_F(UaServicesTest, AFlatSpaceShowsEveryItemUnderObjects)
{
    // With this item server, the dotted id is not split into branches and shows whole under
    // Objects.
    SampleItemServer flat(false);
    flat.Add(QStringLiteral("Задача 1.Execute"), OpcValue(false));
    // The connection was built on the old server, so it goes before the server is replaced.
    connection.reset();
    server = std::make_unique<UaServer>(UaServerConfig{}, flat, now, limits);
    client = UaTestClient();
    Connect();
    using Names = std::vector<QString>;
    EXPECT_EQ(BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder)),
              (Names{"Server", "Задача 1.Execute"}));
    // The server ends its sessions with its item server: it must go before this one.
    connection.reset();
    server.reset();
}
