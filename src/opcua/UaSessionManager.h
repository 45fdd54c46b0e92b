#pragma once

#include "UaLimits.h"
#include "UaRandom.h"
#include "UaSession.h"

#include <QHash>
#include <functional>
#include <memory>

// The sessions of the server. A session is a client of the item server
// while it has a channel: ClientConnected when it is created, ClientNamed
// with its name, ClientDisconnected when it is closed, times out or loses its
// channel. An activated session outlives its channel for a short while so
// that the client can re-activate it on another (ClientConnected again); no
// peer keeps more than a few such sessions.
class UaSessionManager {
public:
    // ending runs for every session that closes, before the item server hears of it.
    UaSessionManager(TOpcItemServer& items, const UaLimits& limits, UaRandomSource random,
                     std::function<void(UaSession&)> ending);

    QByteArray RandomBytes(int count) const { return random_(count); }
    ~UaSessionManager();

    UaSessionManager(const UaSessionManager&) = delete;
    UaSessionManager& operator=(const UaSessionManager&) = delete;

    // When the server holds as many sessions as it may, the new one takes the
    // place of one that was never activated or has no channel; nothing when none has.
    UaSession* Create(quint32 channelId, const QString& peer, const QString& name,
                      std::chrono::milliseconds requestedTimeout, SystemTimePoint now);
    UaSession* Find(const UaNodeId& authenticationToken);
    void Close(UaSession* session);
    // The channel is gone: its never activated sessions end, the others wait
    // for re-activation, the oldest of its peer ending beyond the peer's limit.
    void DetachChannel(quint32 channelId);
    void CloseExpired(SystemTimePoint now);
    // The session was activated on this channel.
    void MoveToChannel(UaSession& session, quint32 channelId, const QString& peer);
    bool HasActivatedSession(quint32 channelId) const;
    int Count() const { return static_cast<int>(sessions_.size()); }

private:
    // The least recently used session that meets the condition.
    std::shared_ptr<UaSession> Oldest(const std::function<bool(const UaSession&)>& condition) const;
    void CloseAll(const std::vector<std::shared_ptr<UaSession>>& sessions);
    void End(UaSession& session);
    void TellDisconnected(UaSession& session);

    TOpcItemServer& items_;
    const UaLimits& limits_;
    const UaRandomSource random_;
    const std::function<void(UaSession&)> ending_;
    QHash<UaNodeId, std::shared_ptr<UaSession>> sessions_; // by authentication token
    quint32 nextClientId_ = 1;
};
