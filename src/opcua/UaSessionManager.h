#pragma once

#include "UaLimits.h"
#include "UaRandom.h"
#include "UaSession.h"

#include <QHash>
#include <functional>
#include <memory>

// The sessions of the server. A session is a client of the item server:
// ClientConnected when it is created, ClientNamed with its name,
// ClientDisconnected when it is closed or times out. A session outlives its
// channel until its timeout so that the client can re-activate it on another.
class UaSessionManager {
public:
    // ending runs for every session that closes, before the item server hears of it.
    UaSessionManager(TOpcItemServer& items, const UaLimits& limits, UaRandomSource random,
                     std::function<void(UaSession&)> ending);

    QByteArray RandomBytes(int count) const { return random_(count); }
    ~UaSessionManager();

    UaSessionManager(const UaSessionManager&) = delete;
    UaSessionManager& operator=(const UaSessionManager&) = delete;

    // Nothing when the server holds as many sessions as it may.
    UaSession* Create(quint32 channelId, const QString& name,
                      std::chrono::milliseconds requestedTimeout, SystemTimePoint now);
    UaSession* Find(const UaNodeId& authenticationToken);
    void Close(UaSession* session);
    // The channel is gone; its sessions wait for re-activation.
    void DetachChannel(quint32 channelId);
    void CloseExpired(SystemTimePoint now);
    int Count() const { return static_cast<int>(sessions_.size()); }

private:
    void End(UaSession& session);

    TOpcItemServer& items_;
    const UaLimits& limits_;
    const UaRandomSource random_;
    const std::function<void(UaSession&)> ending_;
    QHash<UaNodeId, std::shared_ptr<UaSession>> sessions_; // by authentication token
    quint32 nextClientId_ = 1;
};
