#pragma once

#include "UaAddressSpace.h"
#include "UaChannelSecurity.h"
#include "UaLoginBackoff.h"
#include "UaMessageHeaders.h"
#include "UaServerConfig.h"
#include "UaServerSecurity.h"
#include "UaSessionManager.h"
#include "UaSubscriptionManager.h"

#include <QByteArray>
#include <functional>
#include <unordered_map>

// The protocol core shared by all connections: configuration, limits, the
// address space, the sessions and the services. It never touches a socket,
// a thread or a clock; callers pass the time in.
class UaServer {
public:
    // security: the channels offered; None alone unless given. limits: kept,
    // but with at least one secure channel more than sessions.
    UaServer(UaServerConfig config, TOpcItemServer& items, SystemTimePoint startTime,
             UaLimits limits = {}, UaRandomSource random = SystemRandomBytes,
             UaServerSecurity security = {});

    const UaServerConfig& Config() const { return config_; }
    const UaServerSecurity& Security() const { return security_; }
    const UaLimits& Limits() const { return limits_; }
    UaAddressSpace& AddressSpace() { return addressSpace_; }
    UaSessionManager& Sessions() { return sessions_; }
    UaSubscriptionManager& Subscriptions() { return subscriptions_; }
    // The program behind the items, which also hears of refusals.
    TOpcItemServer& Items() { return items_; }
    UaLoginBackoff& LoginBackoff() { return loginBackoff_; }

    // A new secure channel's id, its answers going to sink until it closes;
    // nothing when as many are open as allowed. peer: the address it comes from.
    std::optional<quint32> OpenChannel(UaResponseSink& sink, const QString& peer = {});
    void CloseChannel(quint32 channelId);
    QString PeerOf(quint32 channelId) const;
    // How the channel is secured, once its connection has set it up.
    void SetChannelSecurity(quint32 channelId, const UaChannelSecurity* security);
    const UaChannelSecurity* ChannelSecurityOf(quint32 channelId) const;

    struct Response {
        QByteArray body;
        quint32 requestHandle = 0;
    };
    // One request body (type id first) from a channel; returns the response
    // body, or nothing when the answer comes later through the channel's
    // sink. A request beyond the decoding limits is answered with a fault;
    // throws UaProtocolError for one that cannot be decoded.
    std::optional<Response> HandleRequest(quint32 channelId, quint32 requestId, QByteArrayView body,
                                          SystemTimePoint now);

    // An answer given after its request's turn, sent on the channel when it
    // is still open; whoever sends the bytes hears of it.
    void AnswerLater(quint32 channelId, quint32 requestId, const QByteArray& body,
                     quint32 requestHandle);
    void OnLaterAnswers(std::function<void()> hook) { laterAnswers_ = std::move(hook); }

    // Closes the sessions that have been idle longer than their timeout.
    void CheckTimeouts(SystemTimePoint now);
    // Sampling and publishing: when they are next due, and running what is due
    // (also now and then, so that a clock set back is noticed).
    std::optional<SystemTimePoint> NextDeadline() const { return subscriptions_.NextDeadline(); }
    void ProcessTimers(SystemTimePoint now);
    // The item tree is built anew on the next browse; monitored items whose
    // item has gone say so.
    void InvalidateNamespace(SystemTimePoint now);

private:
    // The request after its type id and header.
    std::optional<Response> Serve(const UaNodeId& type, const UaRequestHeader& header,
                                  UaBinaryDecoder& request, quint32 channelId, quint32 requestId,
                                  SystemTimePoint now);
    void CloseFailedSessions();

    TOpcItemServer& items_;
    const UaServerConfig config_;
    const UaLimits limits_;
    const UaServerSecurity security_;
    UaAddressSpace addressSpace_;
    struct Channel {
        UaResponseSink* sink = nullptr;
        QString peer;
        const UaChannelSecurity* security = nullptr;
    };
    std::unordered_map<quint32, Channel> channels_;
    // Before the sessions, which end their subscriptions when they go.
    UaSubscriptionManager subscriptions_;
    UaSessionManager sessions_;
    UaLoginBackoff loginBackoff_;
    std::function<void()> laterAnswers_;
    quint32 nextChannelId_ = 1;
    int openChannels_ = 0;
};
