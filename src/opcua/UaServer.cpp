/*
 * Routes each request from a channel to the service registered for its type id, after checking the
 * channel's security and the session that service needs. Channels live in a map keyed by ids that
 * count up from 1. The subscription manager reaches their sinks and the address space through
 * lambdas that capture this, and the session manager tells it when a session ends. Sessions whose
 * subscriptions failed are closed after each service call, timer pass and channel close. Time
 * enters only through the now arguments.
 */
#include "UaServer.h"

#include "UaErrors.h"
#include "UaServices.h"
#include "UaStatusCodes.h"

#include <algorithm>

namespace {

// N+1 channels for N sessions: with every session taken, a client still
// reaches discovery, or re-activates its session on a new channel.
UaLimits WithAChannelBeyondTheSessions(UaLimits limits)
{
    // Example: with maxSessions 10, a maxSecureChannels of 8 becomes 11, while 20 stays 20.
    limits.maxSecureChannels = std::max(limits.maxSecureChannels, limits.maxSessions + 1);
    return limits;
}

} // namespace

// The initialisers rely on declaration order in the header: config_ and limits_ are built before
// addressSpace_, subscriptions_ and sessions_ take them. channels_ exists before the lambdas that
// read it can run.
UaServer::UaServer(UaServerConfig config, TOpcItemServer& items, SystemTimePoint startTime,
                   UaLimits limits, UaRandomSource random, UaServerSecurity security)
    : items_(items), config_(std::move(config)), limits_(WithAChannelBeyondTheSessions(limits)),
      security_(std::move(security)), addressSpace_(config_, limits_, items, startTime),
      subscriptions_(
          items, limits_,
          [this](quint32 channelId) -> UaResponseSink* {
              // A channel already closed yields nullptr, so the subscription manager can tell it
              // has no one to send to.
              const auto found = channels_.find(channelId);
              return found == channels_.end() ? nullptr : found->second.sink;
          },
          [this](const UaNodeId& node, quint32 attributeId, SystemTimePoint now) {
              return addressSpace_.Read(node, attributeId, now);
          }),
      sessions_(items, limits_, std::move(random),
                [this](UaSession& session) { subscriptions_.SessionEnding(session); })
{}

std::optional<quint32> UaServer::OpenChannel(UaResponseSink& sink, const QString& peer)
{
    if (openChannels_ >= limits_.maxSecureChannels)
        return std::nullopt;
    ++openChannels_;
    channels_.emplace(nextChannelId_, Channel{&sink, peer});
    // The post-increment returns the id just stored, so ids run 1, 2, 3 and a closed channel's id
    // is not handed out again.
    return nextChannelId_++;
}

void UaServer::CloseChannel(quint32 channelId)
{
    // The channel leaves the map first, so the sink lookup given to the subscriptions returns
    // nullptr from here on. Sessions whose subscriptions failed are closed before the channel's
    // remaining sessions are detached.
    --openChannels_;
    channels_.erase(channelId);
    subscriptions_.ChannelClosed(channelId);
    CloseFailedSessions();
    sessions_.DetachChannel(channelId);
}

QString UaServer::PeerOf(quint32 channelId) const
{
    const auto found = channels_.find(channelId);
    // An unknown channel gives an empty peer.
    return found == channels_.end() ? QString() : found->second.peer;
}

void UaServer::SetChannelSecurity(quint32 channelId, const UaChannelSecurity* security)
{
    // An id with no open channel is ignored.
    if (const auto found = channels_.find(channelId); found != channels_.end())
        found->second.security = security;
}

const UaChannelSecurity* UaServer::ChannelSecurityOf(quint32 channelId) const
{
    const auto found = channels_.find(channelId);
    return found == channels_.end() ? nullptr : found->second.security;
}

std::optional<UaServer::Response> UaServer::HandleRequest(quint32 channelId, quint32 requestId,
                                                          QByteArrayView body, SystemTimePoint now)
{
    UaBinaryDecoder request(body, UaDecodingLimits{limits_.maxDecodingDepth, limits_.maxArrayLength,
                                                   limits_.maxStringLength});
    // Declared outside the try so that the catch can answer with its requestHandle. If decoding
    // fails before the header is read, the fault carries the default-constructed header's handle.
    UaRequestHeader header;
    try {
        const UaNodeId type = request.ReadNodeId();
        header = ReadRequestHeader(request);
        return Serve(type, header, request, channelId, requestId, now);
    } catch (const UaProtocolError& error) {
        // The message arrived whole and passed its channel's checks, so a
        // value beyond the decoding limits fails this request only. Services
        // decode their whole request before they act, so nothing has changed.
        if (error.Status() != UaStatus::BadEncodingLimitsExceeded)
            throw;
        return Response{EncodeServiceFault(ToUaDateTime(now), header.requestHandle, error.Status()),
                        header.requestHandle};
    }
}

std::optional<UaServer::Response> UaServer::Serve(const UaNodeId& type,
                                                  const UaRequestHeader& header,
                                                  UaBinaryDecoder& request, quint32 channelId,
                                                  quint32 requestId, SystemTimePoint now)
{
    const UaDateTime timestamp = ToUaDateTime(now);
    const auto fault = [&](quint32 status) {
        return Response{EncodeServiceFault(timestamp, header.requestHandle, status),
                        header.requestHandle};
    };
    const quint32 requestType = type.NumericInNamespaceZero();
    // Unencrypted access not allowed: a None channel finds the secured endpoints, nothing more.
    const UaChannelSecurity* channelSecurity = ChannelSecurityOf(channelId);
    // A channel whose security has not been set yet (nullptr) is not limited to discovery here.
    if (channelSecurity && channelSecurity->DiscoveryOnly() && !IsDiscoveryRequest(requestType))
        return fault(UaStatus::BadSecurityPolicyRejected);
    const UaService* service = FindService(requestType);
    if (!service)
        return fault(UaStatus::BadServiceUnsupported);

    UaSession* session = nullptr;
    // The checks run in order: no session for the token, then the wrong channel, then not yet
    // activated. Services that need only an Existing session skip the last two and check the
    // channel themselves.
    if (service->sessionNeed != UaSessionNeed::None) {
        session = sessions_.Find(header.authenticationToken);
        quint32 refusal = UaStatus::Good;
        if (!session)
            refusal = UaStatus::BadSessionIdInvalid;
        else if (service->sessionNeed == UaSessionNeed::Activated &&
                 session->channelId != channelId)
            refusal = UaStatus::BadSecureChannelIdInvalid;
        else if (service->sessionNeed == UaSessionNeed::Activated && !session->activated)
            refusal = UaStatus::BadSessionNotActivated;
        if (refusal != UaStatus::Good)
            return fault(refusal);
        // Refreshed only once the checks pass, so idle time for CheckTimeouts is measured from the
        // last accepted request.
        session->lastUsed = now;
    }

    QByteArray response;
    response.reserve(256);
    UaBinaryEncoder encoder(response);
    // The type id and a Good header go first, so that the service only appends its body. A fault
    // replaces this buffer entirely.
    encoder.WriteNodeId(UaNodeId::Numeric(service->responseType));
    WriteResponseHeader(encoder, timestamp, header.requestHandle, UaStatus::Good);
    UaServiceContext context{*this, channelId, requestId, now, header, session};
    try {
        service->function(context, request, encoder);
        // A service can make subscriptions fail sessions, so those are closed before the answer
        // leaves.
        CloseFailedSessions();
    } catch (const UaServiceError& error) {
        return fault(error.Status());
    } catch (const UaProtocolError&) {
        // Passed on unchanged, so that HandleRequest can turn encoding-limit errors into a fault
        // and rethrow the rest.
        throw;
    } catch (const std::exception&) {
        // The item server failed where no item status can carry it.
        return fault(UaStatus::BadInternalError);
    }
    // The service has queued its work, for example a password check, and its answer later goes
    // through AnswerLater; the body written here is dropped.
    if (context.answerLater)
        return std::nullopt;
    return Response{response, header.requestHandle};
}

void UaServer::AnswerLater(quint32 channelId, quint32 requestId, const QByteArray& body,
                           quint32 requestHandle)
{
    const auto found = channels_.find(channelId);
    // The channel closed while the answer was pending: the answer is dropped.
    if (found == channels_.end())
        return;
    found->second.sink->SendResponse(requestId, body, requestHandle);
    if (laterAnswers_)
        laterAnswers_();
}

void UaServer::CheckTimeouts(SystemTimePoint now)
{
    sessions_.CloseExpired(now);
}

void UaServer::ProcessTimers(SystemTimePoint now)
{
    subscriptions_.ProcessTimers(now);
    // Publishing can fail callbacks, and their sessions end here as well.
    CloseFailedSessions();
}

void UaServer::InvalidateNamespace(SystemTimePoint now)
{
    addressSpace_.InvalidateItems();
    // Runs after the invalidation, so monitored items are checked against the item tree as it now
    // stands.
    subscriptions_.Revalidate(now);
}

void UaServer::CloseFailedSessions()
{
    // A failed callback ends the client as if it had gone away.
    for (UaSession* session : subscriptions_.TakeFailedSessions())
        sessions_.Close(session);
}
