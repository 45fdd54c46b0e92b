#include "UaSessionManager.h"

#include "UaItemNamespace.h"

#include <algorithm>

UaSessionManager::UaSessionManager(TOpcItemServer& items, const UaLimits& limits,
                                   UaRandomSource random, std::function<void(UaSession&)> ending)
    : items_(items), limits_(limits), random_(std::move(random)), ending_(std::move(ending))
{}

UaSessionManager::~UaSessionManager()
{
    for (const auto& session : std::as_const(sessions_))
        End(*session);
}

UaSession* UaSessionManager::Create(quint32 channelId, const QString& name,
                                    std::chrono::milliseconds requestedTimeout, SystemTimePoint now)
{
    if (Count() >= limits_.maxSessions)
        return nullptr;
    auto session = std::make_shared<UaSession>();
    session->sessionId = UaNodeId{UaItemNamespace::Index, QUuid::fromRfc4122(random_(16))};
    // The token is the session's only credential: unguessable, never shown to others.
    session->authenticationToken = UaNodeId{0, random_(32)};
    session->client.id = nextClientId_++;
    session->channelId = channelId;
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
    const std::shared_ptr<UaSession> held = sessions_.take(session->authenticationToken);
    if (held)
        End(*held);
}

void UaSessionManager::DetachChannel(quint32 channelId)
{
    for (const auto& session : std::as_const(sessions_)) {
        if (session->channelId == channelId)
            session->channelId = 0;
    }
}

void UaSessionManager::CloseExpired(SystemTimePoint now)
{
    std::vector<std::shared_ptr<UaSession>> expired;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - (*it)->lastUsed > (*it)->timeout) {
            expired.push_back(*it);
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& session : expired)
        End(*session);
}

void UaSessionManager::End(UaSession& session)
{
    ending_(session);
    // An item server that fails here cannot keep a session alive.
    try {
        items_.ClientDisconnected(session.client);
    } catch (const std::exception&) {
    }
}
