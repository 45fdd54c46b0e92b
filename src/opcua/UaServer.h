#pragma once

#include "UaAddressSpace.h"
#include "UaServerConfig.h"
#include "UaSessionManager.h"

#include <QByteArray>

// The protocol core shared by all connections: configuration, limits, the
// address space, the sessions and the services. It never touches a socket,
// a thread or a clock; callers pass the time in.
class UaServer {
public:
    UaServer(UaServerConfig config, TOpcItemServer& items, SystemTimePoint startTime,
             UaLimits limits = {}, UaRandomSource random = SystemRandomBytes);

    const UaServerConfig& Config() const { return config_; }
    const UaLimits& Limits() const { return limits_; }
    UaAddressSpace& AddressSpace() { return addressSpace_; }
    UaSessionManager& Sessions() { return sessions_; }

    // A new secure channel's id; nothing when as many are open as allowed.
    std::optional<quint32> OpenChannel();
    void CloseChannel(quint32 channelId);

    struct Response {
        QByteArray body;
        quint32 requestHandle = 0;
    };
    // One request body (type id first) from a channel; returns the response
    // body. Throws UaProtocolError for a request that cannot be decoded.
    Response HandleRequest(quint32 channelId, QByteArrayView body, SystemTimePoint now);

    // Closes the sessions that have been idle longer than their timeout.
    void CheckTimeouts(SystemTimePoint now);
    // The item tree is built anew on the next browse.
    void InvalidateNamespace() { addressSpace_.InvalidateItems(); }

private:
    const UaServerConfig config_;
    const UaLimits limits_;
    UaAddressSpace addressSpace_;
    UaSessionManager sessions_;
    quint32 nextChannelId_ = 1;
    int openChannels_ = 0;
};
