#pragma once

#include <QtGlobal>
#include <chrono>

// Every bound the server keeps on what a peer may make it hold or do. The
// values are published in the Server object so that clients can stay inside.
struct UaLimits {
    // UA TCP: sizes of one chunk, of a whole request, and chunks per request.
    quint32 receiveBufferSize = 65536;
    quint32 sendBufferSize = 65536;
    quint32 maxRequestMessageSize = 4 * 1024 * 1024;
    quint32 maxRequestChunkCount = 128;
    quint32 maxResponseMessageSize = 16 * 1024 * 1024;

    // Decoding
    int maxDecodingDepth = 32;
    quint32 maxArrayLength = 100000;
    quint32 maxStringLength = 1024 * 1024;

    // Resources. When every channel is taken, a new connection takes the place
    // of one that carries no activated session: of its own peer address's when
    // there is one, else of the address that holds the most such connections;
    // there of one without a channel before one with, the oldest first. When
    // every session is taken, a new one takes the place of the oldest never
    // activated one, else of the oldest one without a channel. There is always
    // at least one channel more than sessions (the server raises
    // maxSecureChannels to keep it so).
    int maxSecureChannels = 101;
    // New connections from one peer address: a burst of this many, then one
    // per refill interval; one beyond is refused as it is accepted, before it
    // costs any cryptography or takes anyone's place. A client needs one or
    // two connections to connect; a SCADA server starting several drivers
    // stays within the burst. Every local program connects from the same
    // loopback address, so loopback peers are counted only when asked for:
    // one of them churning would otherwise lock out every local client.
    int connectionBurstPerPeer = 10;
    std::chrono::milliseconds connectionRefillPerPeer{500};
    bool limitLoopbackConnections = false;
    int maxSessions = 100;
    int maxBrowseContinuationPoints = 16;

    // Operations per request
    quint32 maxNodesPerRead = 10000;
    quint32 maxNodesPerWrite = 10000;
    quint32 maxNodesPerBrowse = 1000;
    quint32 maxNodesPerRegisterNodes = 10000;
    quint32 maxNodesPerTranslateBrowsePaths = 1000;
    quint32 maxReferencesPerNode = 1000;
    quint32 maxMonitoredItemsPerCall = 10000;

    // Subscriptions
    int maxSubscriptionsPerSession = 100;
    quint32 maxMonitoredItemsPerSubscription = 100000;
    // Publish requests a session may park; the oldest fails beyond this.
    int maxPublishRequestsPerSession = 10;
    quint32 maxNotificationsPerPublish = 10000;
    // Sent messages kept per subscription for Republish until acknowledged.
    int maxRetransmissionQueue = 20;
    quint32 maxMonitoredItemQueueSize = 1000;
    quint32 maxKeepAliveCount = 10000;
    quint32 maxLifetimeCount = 100000;

    // Time
    // A connection sends Hello this soon after it is accepted, and opens its
    // secure channel this soon after the Acknowledge.
    std::chrono::milliseconds helloTimeout{5000};
    std::chrono::milliseconds openChannelTimeout{5000};
    // A channel that has carried no activated session for this long is closed.
    std::chrono::milliseconds channelWithoutSessionTimeout{15000};
    // Activated sessions whose channel is gone, kept for a re-activation: this
    // many per peer address, each kept this long after its last use at most.
    int maxOrphanSessionsPerPeer = 4;
    std::chrono::milliseconds orphanSessionTimeout{60000};
    std::chrono::milliseconds minChannelLifetime{10000};
    std::chrono::milliseconds maxChannelLifetime{3600000};
    std::chrono::milliseconds minSessionTimeout{1000};
    std::chrono::milliseconds maxSessionTimeout{3600000};
    // No item is sampled, and no subscription publishes, more often than this.
    std::chrono::milliseconds minSamplingInterval{20};
    std::chrono::milliseconds minPublishingInterval{20};
    std::chrono::milliseconds maxPublishingInterval{3600000};
    std::chrono::milliseconds maxSamplingInterval{3600000};
};
