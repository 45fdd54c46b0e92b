/*
 * Owns a nonblocking listening socket and, through a read notifier, accepts every waiting
 * connection and passes its descriptor and peer address to onConnection. Listen opens, binds and
 * starts listening, replacing any earlier socket. When the system runs out of descriptors,
 * AcceptWaiting turns the notifier off until ResumeAccepting turns it back on.
 */
#include "UaListener.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Backlog = 50;

// Errors saying the system, not the peer, is short of descriptors or memory; retrying them at once
// cannot succeed.
bool OutOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

UaListener::UaListener(QObject* parent) : QObject(parent)
{}

UaListener::~UaListener()
{
    Close();
}

bool UaListener::Listen(const IpAddress& address, quint16 port)
{
    Close();
    // Nonblocking, so the accept loop ends with EAGAIN once the backlog is empty instead of
    // blocking.
    descriptor_ = ::socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) {
        error_ = qt_error_string(errno);
        return false;
    }
    const int on = 1;
    // A restart must not wait for the old connections' TIME_WAIT to pass.
    ::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // An IPv6 address means IPv6 alone; IPv4 peers are served at an IPv4 address.
    if (address.Family() == AF_INET6)
        ::setsockopt(descriptor_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    socklen_t length = 0;
    const sockaddr_storage bound = address.WithPort(port, length);
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&bound), length) != 0 ||
        ::listen(descriptor_, Backlog) != 0) {
        error_ = qt_error_string(errno);
        // Close frees the descriptor, so Port reports 0 and IsAccepting reports false after a
        // failed Listen.
        Close();
        return false;
    }
    error_.clear();
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UaListener::AcceptWaiting);
    return true;
}

quint16 UaListener::Port() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (descriptor_ < 0 ||
        ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // Reads the port back from the socket, which gives the port the system chose when Listen was
    // given 0.
    return ntohs(address.ss_family == AF_INET
                     ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                     : reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

bool UaListener::IsAccepting() const
{
    return notifier_ && notifier_->isEnabled();
}

void UaListener::ResumeAccepting()
{
    if (notifier_)
        notifier_->setEnabled(true);
}

void UaListener::AcceptWaiting()
{
    // Accepts until the backlog is empty, so one notification takes every waiting connection.
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int connection = ::accept4(descriptor_, reinterpret_cast<sockaddr*>(&address),
                                         &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection >= 0) {
            // The socket is of the listener's family, so the address is one of ours.
            if (const std::optional<IpAddress> peer =
                    IpAddress::FromSocketAddress(reinterpret_cast<const sockaddr*>(&address)))
                onConnection(connection, *peer);
            else
                ::close(connection);
            continue;
        }
        // An interrupted call, or a connection the peer aborted before accept, says nothing about
        // the next one, so the loop goes on.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // The connection waits in the backlog; accepting again at once would only spin.
        if (OutOfResources(errno))
            notifier_->setEnabled(false);
        return;
    }
}

void UaListener::Close()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed descriptor
    // number.
    notifier_.reset();
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
}
