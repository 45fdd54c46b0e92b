/*
 * Wraps one connected TCP descriptor for a Qt event loop. The read notifier emits readyRead, and
 * the caller then pulls bytes with Receive. Send writes straight to the kernel and queues only the
 * leftover in unsent_, enabling the write notifier until SendUnsent drains the queue and emits
 * drained. CloseAfterSending sets closing_, after which incoming bytes are read and dropped, and
 * the write side is shut once nothing waits. Every failure goes through Gone, which closes the
 * descriptor, sets it to -1 and queues disconnected.
 */
#include "UaSocket.h"

#include "IpAddress.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool WouldBlock()
{
    // EINTR counts as "try later", so an interrupted call returns nothing instead of ending the
    // connection.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

} // namespace

UaSocket::UaSocket(qintptr descriptor, QObject* parent)
    : QObject(parent), descriptor_(static_cast<int>(descriptor)),
      readNotifier_(descriptor, QSocketNotifier::Read),
      writeNotifier_(descriptor, QSocketNotifier::Write)
{
    ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A connected socket is writable nearly all the time, so this notifier stays off until Send
    // leaves bytes waiting; left on, it would fire on every loop pass.
    writeNotifier_.setEnabled(false);
    connect(&readNotifier_, &QSocketNotifier::activated, this, [this] {
        // After CloseAfterSending, readiness only drains and drops data; the peer's end or an
        // error then reaches Gone through Receive.
        if (closing_)
            Discard();
        else
            emit readyRead();
    });
    connect(&writeNotifier_, &QSocketNotifier::activated, this, &UaSocket::SendUnsent);
}

UaSocket::~UaSocket()
{
    // After Gone the descriptor is already closed, so it must not be closed twice.
    if (descriptor_ < 0)
        return;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    ::close(descriptor_);
}

void UaSocket::SendAndClose(qintptr descriptor, QByteArrayView data)
{
    const int socket = static_cast<int>(descriptor);
    ::send(socket, data.data(), static_cast<size_t>(data.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(socket);
}

QString UaSocket::PeerAddress() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (descriptor_ < 0 ||
        ::getpeername(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    const std::optional<IpAddress> peer =
        IpAddress::FromSocketAddress(reinterpret_cast<const sockaddr*>(&address));
    return peer ? peer->ToString() : QString();
}

qsizetype UaSocket::Receive(char* buffer, qsizetype size)
{
    if (descriptor_ < 0)
        return 0;
    const ssize_t received = ::recv(descriptor_, buffer, static_cast<size_t>(size), 0);
    if (received > 0)
        return received;
    // Nothing yet, or the peer's end (0) or an error: the connection is over.
    if (received < 0 && WouldBlock())
        return 0;
    Gone();
    return 0;
}

void UaSocket::Send(QByteArrayView data)
{
    if (descriptor_ < 0 || data.isEmpty())
        return;
    // If bytes already wait, new data goes behind them without a send, so the bytes keep their
    // order on the wire.
    if (unsent_.isEmpty()) {
        const ssize_t sent =
            ::send(descriptor_, data.data(), static_cast<size_t>(data.size()), MSG_NOSIGNAL);
        if (sent < 0 && !WouldBlock()) {
            Gone();
            return;
        }
        // On would-block, sent is -1 and nothing is dropped; 10 bytes with 4 sent leaves 6 to
        // queue.
        data = data.sliced(sent > 0 ? sent : 0);
        if (data.isEmpty())
            return;
        writeNotifier_.setEnabled(true);
    }
    unsent_.append(data);
}

void UaSocket::SendUnsent()
{
    const ssize_t sent =
        ::send(descriptor_, unsent_.constData(), static_cast<size_t>(unsent_.size()), MSG_NOSIGNAL);
    if (sent < 0) {
        if (!WouldBlock())
            Gone();
        return;
    }
    // A partial send keeps the rest queued with the notifier on: 100 waiting and 60 sent leaves
    // 40.
    unsent_.remove(0, sent);
    if (!unsent_.isEmpty())
        return;
    writeNotifier_.setEnabled(false);
    unsent_ = QByteArray(); // a burst's buffer is not kept for the quiet times after it
    // This is the half-close that CloseAfterSending put off because bytes were still waiting.
    if (closing_)
        ::shutdown(descriptor_, SHUT_WR);
    emit drained();
}

void UaSocket::SetReading(bool on)
{
    if (descriptor_ >= 0 && !closing_)
        readNotifier_.setEnabled(on);
}

void UaSocket::CloseAfterSending()
{
    if (descriptor_ < 0 || closing_)
        return;
    closing_ = true;
    // Reading is forced on even if SetReading paused it, so the peer's end is still noticed.
    readNotifier_.setEnabled(true);
    if (unsent_.isEmpty())
        ::shutdown(descriptor_, SHUT_WR);
}

void UaSocket::Discard()
{
    char ignored[4096];
    Receive(ignored, sizeof ignored);
}

void UaSocket::Abort()
{
    if (descriptor_ >= 0)
        Gone();
}

void UaSocket::Gone()
{
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    ::close(descriptor_);
    // With -1, the public methods turn into no-ops and IsGone reports true.
    descriptor_ = -1;
    unsent_.clear();
    // Later, from the event loop: whoever hears it may delete the socket,
    // which must not happen under a caller that is still using it.
    QMetaObject::invokeMethod(this, &UaSocket::disconnected, Qt::QueuedConnection);
}
