/*
 * Keeps one IPv4 or IPv6 address in a zeroed sockaddr_storage so that it can be handed to socket
 * calls as it is. Parse tries a strict dotted IPv4 form first and falls back to numeric IPv6
 * through getaddrinfo. FromSocketAddress copies only the family, the address and, for IPv6, the
 * scope from an address the system gave. WithPort adds a port for binding, and equality compares
 * the raw bytes.
 */
#include "IpAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace {

bool IsLoopbackIPv4(const in_addr& address)
{
    return (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

IpAddress IpAddress::LocalHost()
{
    IpAddress result;
    // address_ starts zeroed, so only family and address are set here and the port stays 0.
    auto& v4 = reinterpret_cast<sockaddr_in&>(result.address_);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return result;
}

std::optional<IpAddress> IpAddress::Parse(const QString& text)
{
    const QByteArray numeric = text.trimmed().toLatin1();
    if (numeric.isEmpty() || numeric.contains('\0'))
        return std::nullopt;
    IpAddress result;
    // inet_pton takes only the four dotted numbers, not inet_aton's shorthands ("127.1").
    auto& v4 = reinterpret_cast<sockaddr_in&>(result.address_);
    if (::inet_pton(AF_INET, numeric.constData(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return result;
    }
    // getaddrinfo understands the scope of a link-local address ("fe80::1%eth0").
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    // AI_NUMERICHOST keeps getaddrinfo from looking names up, and AF_INET6 lets only IPv6 literals
    // through.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(numeric.constData(), nullptr, &hints, &found) != 0)
        return std::nullopt;
    // The copy keeps the scope id taken from a "%" suffix.
    std::memcpy(&result.address_, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    return result;
}

std::optional<IpAddress> IpAddress::FromSocketAddress(const sockaddr* address)
{
    IpAddress result;
    // The port of the given address is dropped, so two connections from one host give equal
    // addresses.
    if (address->sa_family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(result.address_);
        v4.sin_family = AF_INET;
        v4.sin_addr = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        return result;
    }
    if (address->sa_family == AF_INET6) {
        const auto* from = reinterpret_cast<const sockaddr_in6*>(address);
        auto& v6 = reinterpret_cast<sockaddr_in6&>(result.address_);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = from->sin6_addr;
        v6.sin6_scope_id = from->sin6_scope_id;
        return result;
    }
    return std::nullopt;
}

bool IpAddress::IsLoopback() const
{
    if (address_.ss_family == AF_INET)
        return IsLoopbackIPv4(reinterpret_cast<const sockaddr_in&>(address_).sin_addr);
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(address_).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        in_addr v4;
        std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
        return IsLoopbackIPv4(v4);
    }
    return IN6_IS_ADDR_LOOPBACK(&v6);
}

QString IpAddress::ToString() const
{
    char text[NI_MAXHOST];
    // NI_NUMERICHOST gives the numeric form without any lookup; a failure gives an empty string.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address_), Length(), text, sizeof text,
                      nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(text);
}

sockaddr_storage IpAddress::WithPort(quint16 port, socklen_t& length) const
{
    sockaddr_storage result = address_;
    if (address_.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(result).sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6&>(result).sin6_port = htons(port);
    length = Length();
    return result;
}

socklen_t IpAddress::Length() const
{
    // Any family other than IPv4 is treated as IPv6 for the length.
    return address_.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

bool operator==(const IpAddress& a, const IpAddress& b)
{
    // Both are built zeroed with only family, address and scope set.
    return std::memcmp(&a.address_, &b.address_, sizeof a.address_) == 0;
}
