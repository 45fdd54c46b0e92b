#include "UaErrors.h"
#include "UaServer.h"
#include "UaServices.h"
#include "UaStatusCodes.h"

#include <QtEndian>
#include <algorithm>

namespace {

enum class BrowseDirection : quint32 { Forward = 0, Inverse = 1, Both = 2 };

// Bits of a browse's result mask: which fields of a reference to fill in.
enum ResultField : quint32 {
    ReferenceTypeField = 1,
    IsForwardField = 2,
    NodeClassField = 4,
    BrowseNameField = 8,
    DisplayNameField = 16,
    TypeDefinitionField = 32,
};

constexpr quint32 WholePathMatched = 0xFFFFFFFF;

struct ReferenceFilter {
    BrowseDirection direction = BrowseDirection::Forward;
    quint32 referenceType = 0; // 0: every type
    bool includeSubtypes = true;
    quint32 nodeClassMask = 0; // 0: every class
};

bool Matches(const UaNamespaceZero& zero, const UaReferenceDescription& description,
             const ReferenceFilter& filter)
{
    const UaReference& reference = description.reference;
    if (filter.direction == BrowseDirection::Forward && !reference.isForward)
        return false;
    if (filter.direction == BrowseDirection::Inverse && reference.isForward)
        return false;
    if (filter.referenceType != 0 && reference.referenceType != filter.referenceType &&
        !(filter.includeSubtypes &&
          zero.IsSubtypeOf(reference.referenceType, filter.referenceType)))
        return false;
    return filter.nodeClassMask == 0 ||
           (filter.nodeClassMask & quint32(description.target.nodeClass)) != 0;
}

void WriteReferenceDescription(UaBinaryEncoder& response, const UaReferenceDescription& description,
                               quint32 resultMask)
{
    const UaReference& reference = description.reference;
    const UaNodeSummary& target = description.target;
    response.WriteNodeId(
        resultMask & ReferenceTypeField ? UaNodeId::Numeric(reference.referenceType) : UaNodeId());
    response.WriteBoolean(resultMask & IsForwardField ? reference.isForward : false);
    response.WriteExpandedNodeId({reference.target, {}, 0});
    response.WriteQualifiedName(resultMask & BrowseNameField ? target.browseName
                                                             : UaQualifiedName{});
    response.WriteLocalizedText(resultMask & DisplayNameField ? target.displayName
                                                              : UaLocalizedText{});
    response.WriteUInt32(resultMask & NodeClassField ? quint32(target.nodeClass) : 0);
    response.WriteExpandedNodeId(
        {resultMask & TypeDefinitionField ? target.typeDefinition : UaNodeId(), {}, 0});
}

// Writes one BrowseResult: as many references as allowed, the rest kept
// behind a continuation point of the session.
void WriteBrowseResult(UaSession& session, std::vector<UaReferenceDescription> references,
                       quint32 maxReferences, quint32 resultMask, int maxContinuations,
                       UaBinaryEncoder& response)
{
    QByteArray continuationPoint;
    const bool overflow = maxReferences != 0 && references.size() > maxReferences;
    if (overflow) {
        if (static_cast<int>(session.continuations.size()) >= maxContinuations) {
            response.WriteStatusCode(UaStatus::BadNoContinuationPoints);
            response.WriteByteString({});
            response.WriteArrayLength(0);
            return;
        }
        UaBrowseContinuation continuation;
        continuation.id = QByteArray(4, '\0');
        qToLittleEndian(session.nextContinuationId++, continuation.id.data());
        continuation.remaining.assign(std::make_move_iterator(references.begin() + maxReferences),
                                      std::make_move_iterator(references.end()));
        continuation.maxReferences = maxReferences;
        continuation.resultMask = resultMask;
        continuationPoint = continuation.id;
        references.resize(maxReferences);
        session.continuations.push_back(std::move(continuation));
    }
    response.WriteStatusCode(UaStatus::Good);
    response.WriteByteString(continuationPoint);
    response.WriteArrayLength(static_cast<qsizetype>(references.size()));
    for (const UaReferenceDescription& reference : references)
        WriteReferenceDescription(response, reference, resultMask);
}

void WriteFailedBrowseResult(UaBinaryEncoder& response, quint32 status)
{
    response.WriteStatusCode(status);
    response.WriteByteString({});
    response.WriteArrayLength(0);
}

// The reference type of a filter, 0 for all; nothing when it names no reference type.
std::optional<quint32> ReferenceTypeOf(const UaNamespaceZero& zero, const UaNodeId& id)
{
    if (id.IsNull())
        return 0;
    if (!zero.IsReferenceType(id))
        return std::nullopt;
    return id.NumericInNamespaceZero();
}

} // namespace

void Browse(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    const UaNodeId view = request.ReadNodeId();
    request.ReadDateTime(); // view timestamp
    request.ReadUInt32();   // view version
    if (!view.IsNull())
        throw UaServiceError(UaStatus::BadViewIdUnknown);
    const UaLimits& limits = context.server.Limits();
    quint32 maxReferences = request.ReadUInt32();
    if (maxReferences == 0 || maxReferences > limits.maxReferencesPerNode)
        maxReferences = limits.maxReferencesPerNode;

    const qint32 count = ReadOperationCount(request, limits.maxNodesPerBrowse, 17);
    struct Description {
        UaNodeId nodeId;
        quint32 direction;
        UaNodeId referenceType;
        bool includeSubtypes;
        quint32 nodeClassMask;
        quint32 resultMask;
    };
    std::vector<Description> descriptions(count);
    for (Description& d : descriptions) {
        d.nodeId = request.ReadNodeId();
        d.direction = request.ReadUInt32();
        d.referenceType = request.ReadNodeId();
        d.includeSubtypes = request.ReadBoolean();
        d.nodeClassMask = request.ReadUInt32();
        d.resultMask = request.ReadUInt32();
    }

    UaAddressSpace& addressSpace = context.server.AddressSpace();
    const UaNamespaceZero& zero = addressSpace.NamespaceZero();
    response.WriteArrayLength(count);
    for (const Description& d : descriptions) {
        if (d.direction > quint32(BrowseDirection::Both)) {
            WriteFailedBrowseResult(response, UaStatus::BadBrowseDirectionInvalid);
            continue;
        }
        const std::optional<quint32> referenceType = ReferenceTypeOf(zero, d.referenceType);
        if (!referenceType) {
            WriteFailedBrowseResult(response, UaStatus::BadReferenceTypeIdInvalid);
            continue;
        }
        auto references = addressSpace.Browse(d.nodeId);
        if (!references) {
            WriteFailedBrowseResult(response, UaStatus::BadNodeIdUnknown);
            continue;
        }
        const ReferenceFilter filter{static_cast<BrowseDirection>(d.direction), *referenceType,
                                     d.includeSubtypes, d.nodeClassMask};
        std::erase_if(*references, [&](const UaReferenceDescription& reference) {
            return !Matches(zero, reference, filter);
        });
        WriteBrowseResult(*context.session, std::move(*references), maxReferences, d.resultMask,
                          limits.maxBrowseContinuationPoints, response);
    }
    response.WriteArrayLength(0); // diagnostic infos
}

void BrowseNext(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    const bool release = request.ReadBoolean();
    const qint32 count = ReadOperationCount(request, context.server.Limits().maxNodesPerBrowse, 4);
    std::vector<QByteArray> points(count);
    for (QByteArray& point : points)
        point = request.ReadByteString();

    UaSession& session = *context.session;
    response.WriteArrayLength(count);
    for (const QByteArray& point : points) {
        const auto found = std::find_if(session.continuations.begin(), session.continuations.end(),
                                        [&point](const UaBrowseContinuation& continuation) {
                                            return continuation.id == point;
                                        });
        if (found == session.continuations.end()) {
            WriteFailedBrowseResult(response, UaStatus::BadContinuationPointInvalid);
            continue;
        }
        UaBrowseContinuation continuation = std::move(*found);
        session.continuations.erase(found);
        if (release) {
            WriteFailedBrowseResult(response, UaStatus::Good);
            continue;
        }
        // The freed place is taken again when references remain.
        WriteBrowseResult(session, std::move(continuation.remaining), continuation.maxReferences,
                          continuation.resultMask,
                          context.server.Limits().maxBrowseContinuationPoints, response);
    }
    response.WriteArrayLength(0); // diagnostic infos
}

void TranslateBrowsePathsToNodeIds(UaServiceContext& context, UaBinaryDecoder& request,
                                   UaBinaryEncoder& response)
{
    const qint32 count =
        ReadOperationCount(request, context.server.Limits().maxNodesPerTranslateBrowsePaths, 6);
    struct Element {
        UaNodeId referenceType;
        bool isInverse;
        bool includeSubtypes;
        UaQualifiedName targetName;
    };
    struct Path {
        UaNodeId start;
        std::vector<Element> elements;
    };
    std::vector<Path> paths(count);
    for (Path& path : paths) {
        path.start = request.ReadNodeId();
        path.elements = request.ReadArray<Element>(
            [](UaBinaryDecoder& d) {
                Element element;
                element.referenceType = d.ReadNodeId();
                element.isInverse = d.ReadBoolean();
                element.includeSubtypes = d.ReadBoolean();
                element.targetName = d.ReadQualifiedName();
                return element;
            },
            10);
    }

    UaAddressSpace& addressSpace = context.server.AddressSpace();
    const UaNamespaceZero& zero = addressSpace.NamespaceZero();
    response.WriteArrayLength(count);
    for (const Path& path : paths) {
        quint32 status = UaStatus::Good;
        std::vector<UaNodeId> current{path.start};
        if (path.elements.empty())
            status = UaStatus::BadNothingToDo;
        else if (!addressSpace.Browse(path.start))
            status = UaStatus::BadNodeIdUnknown;
        for (const Element& element : path.elements) {
            if (status != UaStatus::Good)
                break;
            const std::optional<quint32> referenceType =
                ReferenceTypeOf(zero, element.referenceType);
            if (!referenceType) {
                status = UaStatus::BadReferenceTypeIdInvalid;
                break;
            }
            if (element.targetName.name.isEmpty()) {
                status = UaStatus::BadBrowseNameInvalid;
                break;
            }
            const ReferenceFilter filter{element.isInverse ? BrowseDirection::Inverse
                                                           : BrowseDirection::Forward,
                                         *referenceType, element.includeSubtypes, 0};
            std::vector<UaNodeId> next;
            for (const UaNodeId& node : current) {
                for (const UaReferenceDescription& reference :
                     addressSpace.Browse(node).value_or(std::vector<UaReferenceDescription>{})) {
                    if (reference.target.browseName == element.targetName &&
                        Matches(zero, reference, filter) &&
                        std::find(next.begin(), next.end(), reference.reference.target) ==
                            next.end())
                        next.push_back(reference.reference.target);
                }
            }
            current = std::move(next);
            if (current.empty())
                status = UaStatus::BadNoMatch;
        }
        response.WriteStatusCode(status);
        if (status != UaStatus::Good) {
            response.WriteArrayLength(0);
            continue;
        }
        response.WriteArrayLength(static_cast<qsizetype>(current.size()));
        for (const UaNodeId& target : current) {
            response.WriteExpandedNodeId({target, {}, 0});
            response.WriteUInt32(WholePathMatched);
        }
    }
    response.WriteArrayLength(0); // diagnostic infos
}

void RegisterNodes(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    // Every node id is already as quick to use as it gets: it comes back unchanged.
    const qint32 count =
        ReadOperationCount(request, context.server.Limits().maxNodesPerRegisterNodes, 2);
    std::vector<UaNodeId> nodes(count);
    for (UaNodeId& node : nodes)
        node = request.ReadNodeId();
    response.WriteArrayLength(count);
    for (const UaNodeId& node : nodes)
        response.WriteNodeId(node);
}

void UnregisterNodes(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder&)
{
    const qint32 count =
        ReadOperationCount(request, context.server.Limits().maxNodesPerRegisterNodes, 2);
    for (qint32 i = 0; i < count; ++i)
        request.ReadNodeId();
}
