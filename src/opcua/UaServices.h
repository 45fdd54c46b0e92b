#pragma once

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaMessageHeaders.h"

class UaServer;
class UaSubscription;
struct UaSession;

// What a service function gets besides its request and response.
struct UaServiceContext {
    UaServer& server;
    quint32 channelId;
    quint32 requestId;
    SystemTimePoint now;
    const UaRequestHeader& header;
    UaSession* session; // set when the service needs one
    // Set by a service that answers later through the channel's sink.
    bool answerLater = false;
};

// Reads the rest of the request and writes the response after its header.
// Throws UaServiceError to answer with a ServiceFault instead.
using UaServiceFunction = void (*)(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);

enum class UaSessionNeed {
    None,      // discovery and CreateSession
    Existing,  // ActivateSession and CloseSession check the rest themselves
    Activated, // everything else: an activated session on this channel
};

struct UaService {
    quint32 requestType;
    quint32 responseType;
    UaSessionNeed sessionNeed;
    UaServiceFunction function;
};

// The service for a request type; nullptr for the ones this server lacks.
const UaService* FindService(quint32 requestType);
// FindServers, FindServersOnNetwork and GetEndpoints: what a channel that
// serves discovery only may ask.
bool IsDiscoveryRequest(quint32 requestType);

// Discovery
void FindServers(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void GetEndpoints(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
// Sessions
void CreateSession(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void ActivateSession(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void CloseSession(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
// View
void Browse(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void BrowseNext(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void TranslateBrowsePathsToNodeIds(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void RegisterNodes(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void UnregisterNodes(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
// Attributes
void Read(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void Write(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
// Subscriptions
void CreateSubscription(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void ModifySubscription(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void SetPublishingMode(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void Publish(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void Republish(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void TransferSubscriptions(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void DeleteSubscriptions(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
// Monitored items
void CreateMonitoredItems(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void ModifyMonitoredItems(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void SetMonitoringMode(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);
void DeleteMonitoredItems(UaServiceContext&, UaBinaryDecoder&, UaBinaryEncoder&);

// The session's own subscription of that id; BadSubscriptionIdInvalid otherwise.
UaSubscription& OwnSubscription(UaServiceContext& context, quint32 id);

// The number of operations in a request, refused as a whole when there are
// none or more than the limit.
qint32 ReadOperationCount(UaBinaryDecoder& request, quint32 limit, int minElementSize);
