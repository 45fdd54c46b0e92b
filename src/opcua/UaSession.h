#pragma once

#include "TOpcItemServer.h"
#include "UaNode.h"
#include "UaUsers.h"

#include <chrono>
#include <deque>
#include <vector>

// The references a Browse could not return at once, kept for BrowseNext.
struct UaBrowseContinuation {
    QByteArray id;
    std::vector<UaReferenceDescription> remaining;
    quint32 maxReferences = 0;
    quint32 resultMask = 0;
};

// A Publish request waiting for something to send.
struct UaPublishRequest {
    quint32 channelId = 0;
    quint32 requestId = 0;
    quint32 requestHandle = 0;
    // The results of the acknowledgements it carried.
    std::vector<quint32> acknowledgementResults;
};

struct UaSession {
    UaNodeId sessionId;
    UaNodeId authenticationToken;
    OpcClient client;
    // 0 while the session has no channel: it waits for re-activation until it times out.
    quint32 channelId = 0;
    // The address of the peer whose channel it was last on.
    QString peer;
    // The client's certificate (DER) on a secured channel, and the nonce the
    // client signs next to activate.
    QByteArray clientCertificate;
    QByteArray serverNonce;
    bool activated = false;
    // Who it logged in as (empty: anonymous) and what that may do; set at each activation.
    QString user;
    UaRole role = UaRole::Read;
    std::chrono::milliseconds timeout{0};
    SystemTimePoint lastUsed;
    std::vector<UaBrowseContinuation> continuations;
    quint32 nextContinuationId = 1;
    // Oldest first.
    std::deque<UaPublishRequest> publishRequests;
};
