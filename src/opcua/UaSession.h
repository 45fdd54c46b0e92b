#pragma once

#include "TOpcItemServer.h"
#include "UaNode.h"

#include <chrono>
#include <vector>

// The references a Browse could not return at once, kept for BrowseNext.
struct UaBrowseContinuation {
    QByteArray id;
    std::vector<UaReferenceDescription> remaining;
    quint32 maxReferences = 0;
    quint32 resultMask = 0;
};

struct UaSession {
    UaNodeId sessionId;
    UaNodeId authenticationToken;
    OpcClient client;
    // 0 while the session has no channel: it waits for re-activation until it times out.
    quint32 channelId = 0;
    bool activated = false;
    std::chrono::milliseconds timeout{0};
    SystemTimePoint lastUsed;
    std::vector<UaBrowseContinuation> continuations;
    quint32 nextContinuationId = 1;
};
