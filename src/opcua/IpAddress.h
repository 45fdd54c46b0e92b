#pragma once

#include <QString>
#include <optional>
#include <sys/socket.h>

// A numeric IPv4 or IPv6 address (with its scope, for link-local IPv6), in the
// form the system's socket calls take.
class IpAddress {
public:
    // 127.0.0.1.
    static IpAddress LocalHost();
    // A dotted IPv4 address or an IPv6 address, spaces around it ignored;
    // nothing for anything else, host names included (nothing is looked up).
    static std::optional<IpAddress> Parse(const QString& text);
    // The address part of a socket address the system gave; nothing for a
    // family other than IPv4 and IPv6.
    static std::optional<IpAddress> FromSocketAddress(const sockaddr* address);

    bool IsLoopback() const;
    QString ToString() const;
    // The address with the port, for bind() and its kind.
    sockaddr_storage WithPort(quint16 port, socklen_t& length) const;
    int Family() const { return address_.ss_family; }

    friend bool operator==(const IpAddress& a, const IpAddress& b);

private:
    IpAddress() = default;
    socklen_t Length() const;

    sockaddr_storage address_{};
};
