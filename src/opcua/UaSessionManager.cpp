/*
 * Keeps the sessions in a hash keyed by authentication token and holds them through shared
 * pointers, so one found while iterating stays alive while Close removes it. Creation, channel
 * loss and expiry all end sessions through Close, which runs the ending callback and then tells
 * the item server the client is gone, but only if it still had a channel. Sessions without a
 * channel expire after the shorter of their own timeout and the orphan timeout.
 */
#include "UaSessionManager.h"

#include "UaItemNamespace.h"

#include <QSet>
#include <algorithm>

UaSessionManager::UaSessionManager(TOpcItemServer& items, const UaLimits& limits,
                                   UaRandomSource random, std::function<void(UaSession&)> ending)
    : items_(items), limits_(limits), random_(std::move(random)), ending_(std::move(ending))
{}

UaSessionManager::~UaSessionManager()
{
    // Each remaining session is ended, running ending_ into the subscription manager, which
    // UaServer destroys after this object.
    for (const auto& session : std::as_const(sessions_))
        End(*session);
}

UaSession* UaSessionManager::Create(quint32 channelId, const QString& peer, const QString& name,
                                    std::chrono::milliseconds requestedTimeout, SystemTimePoint now)
{
    // The oldest never-activated session is evicted first, then the oldest one without a channel.
    // An activated session on a live channel is never evicted, so the new one is refused instead.
    if (Count() >= limits_.maxSessions) {
        // A live client goes before one that never logged in or has gone away.
        std::shared_ptr<UaSession> victim =
            Oldest([](const UaSession& session) { return !session.activated; });
        if (!victim)
            victim = Oldest([](const UaSession& session) { return session.channelId == 0; });
        if (!victim)
            return nullptr;
        Close(victim.get());
    }
    auto session = std::make_shared<UaSession>();
    session->sessionId = UaNodeId{UaItemNamespace::Index, QUuid::fromRfc4122(random_(16))};
    // The token is the session's only credential: unguessable, never shown to others.
    session->authenticationToken = UaNodeId{0, random_(32)};
    session->client.id = nextClientId_++;
    session->channelId = channelId;
    session->peer = peer;
    // Example: with limits of 10 s and 1 h, a requested 5 s becomes 10 s and 2 h becomes 1 h.
    session->timeout =
        std::clamp(requestedTimeout, limits_.minSessionTimeout, limits_.maxSessionTimeout);
    session->lastUsed = now;
    sessions_.insert(session->authenticationToken, session);

    // Connected before named, as a client is seen before it names itself.
    items_.ClientConnected(session->client);
    if (!name.isEmpty()) {
        session->client.name = name;
        items_.ClientNamed(session->client);
    }
    return session.get();
}

UaSession* UaSessionManager::Find(const UaNodeId& authenticationToken)
{
    const auto found = sessions_.constFind(authenticationToken);
    return found == sessions_.cend() ? nullptr : found->get();
}

void UaSessionManager::Close(UaSession* session)
{
    // Only a session still in the hash is ended, and held keeps it alive through End after its
    // removal.
    const std::shared_ptr<UaSession> held = sessions_.take(session->authenticationToken);
    if (held)
        End(*held);
}

void UaSessionManager::DetachChannel(quint32 channelId)
{
    // A never activated session can be activated on its own channel only.
    std::vector<std::shared_ptr<UaSession>> ending;
    QSet<QString> peers;
    for (const auto& session : std::as_const(sessions_)) {
        if (session->channelId != channelId)
            continue;
        if (!session->activated) {
            // Collected and closed after the loop, because Close removes entries from the hash
            // being iterated.
            ending.push_back(session);
            continue;
        }
        // Gone as far as the item server knows, until it comes back.
        session->channelId = 0;
        peers.insert(session->peer);
        TellDisconnected(*session);
    }
    CloseAll(ending);
    for (const QString& peer : std::as_const(peers)) {
        const auto orphanOfPeer = [&peer](const UaSession& session) {
            return session.channelId == 0 && session.peer == peer;
        };
        int orphans = static_cast<int>(std::count_if(
            sessions_.cbegin(), sessions_.cend(),
            [&](const std::shared_ptr<UaSession>& session) { return orphanOfPeer(*session); }));
        // Example: with a limit of 2 and four orphans from one peer, the two least recently used
        // are closed.
        for (; orphans > limits_.maxOrphanSessionsPerPeer; --orphans)
            Close(Oldest(orphanOfPeer).get());
    }
}

void UaSessionManager::CloseExpired(SystemTimePoint now)
{
    std::vector<std::shared_ptr<UaSession>> expired;
    for (const auto& session : std::as_const(sessions_)) {
        // Example: with a 60 min session timeout and a 30 s orphan timeout, a session without a
        // channel ends after 30 s idle.
        const auto timeout = session->channelId == 0
                                 ? std::min(session->timeout, limits_.orphanSessionTimeout)
                                 : session->timeout;
        if (now - session->lastUsed > timeout)
            expired.push_back(session);
    }
    CloseAll(expired);
}

void UaSessionManager::MoveToChannel(UaSession& session, quint32 channelId, const QString& peer)
{
    // The item server is told of the client again only when it returns from having no channel; a
    // move between two live channels says nothing.
    const bool cameBack = session.channelId == 0;
    session.channelId = channelId;
    session.peer = peer;
    if (!cameBack)
        return;
    try {
        items_.ClientConnected(session.client);
    } catch (const std::exception&) {
    }
}

bool UaSessionManager::HasActivatedSession(quint32 channelId) const
{
    return std::any_of(sessions_.cbegin(), sessions_.cend(),
                       [channelId](const std::shared_ptr<UaSession>& session) {
                           return session->channelId == channelId && session->activated;
                       });
}

std::shared_ptr<UaSession>
UaSessionManager::Oldest(const std::function<bool(const UaSession&)>& condition) const
{
    std::shared_ptr<UaSession> oldest;
    for (const auto& session : std::as_const(sessions_)) {
        // The strict comparison keeps the first session found among equally old ones.
        if (condition(*session) && (!oldest || session->lastUsed < oldest->lastUsed))
            oldest = session;
    }
    return oldest;
}

void UaSessionManager::CloseAll(const std::vector<std::shared_ptr<UaSession>>& sessions)
{
    for (const auto& session : sessions)
        Close(session.get());
}

void UaSessionManager::End(UaSession& session)
{
    // The callback runs before the item server hears of the disconnect, as the header promises.
    ending_(session);
    // A session without a channel was told gone when its channel went.
    if (session.channelId != 0)
        TellDisconnected(session);
}

void UaSessionManager::TellDisconnected(UaSession& session)
{
    // An item server that fails here cannot keep a session alive.
    try {
        items_.ClientDisconnected(session.client);
    } catch (const std::exception&) {
    }
}
