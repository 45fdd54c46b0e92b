/*
 * Checks how IpAddress handles numeric IPv4 and IPv6 text. It covers the printed form ToString
 * gives, loopback detection and equality. It also covers the round trip through a sockaddr_storage
 * that WithPort builds and FromSocketAddress reads back. Each table row runs under SCOPED_TRACE,
 * so a failing check names the input that caused it.
 */
#include "IpAddress.h"

#include <QString>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/un.h>

TEST(IpAddressTest, NumericAddressesParseAndPrintAsTheSystemWritesThem)
{
    struct Case {
        const char* text;
        const char* printed;
        bool loopback;
    };
    for (const Case& row : {
             Case{"127.0.0.1", "127.0.0.1", true},
             Case{"127.5.6.7", "127.5.6.7", true},
             Case{" 10.0.0.5 ", "10.0.0.5", false},
             Case{"0.0.0.0", "0.0.0.0", false},
             Case{"::1", "::1", true},
             Case{"::", "::", false},
             Case{"::ffff:127.0.0.1", "::ffff:127.0.0.1", true},
             Case{"::ffff:10.0.0.5", "::ffff:10.0.0.5", false},
             Case{"2001:DB8::1", "2001:db8::1", false},
             Case{"fe80::1%lo", "fe80::1%lo", false},
         }) {
        SCOPED_TRACE(row.text);
        const std::optional<IpAddress> address = IpAddress::Parse(QString::fromLatin1(row.text));
        ASSERT_TRUE(address);
        EXPECT_EQ(address->ToString(), QString::fromLatin1(row.printed));
        EXPECT_EQ(address->IsLoopback(), row.loopback);
    }
}

TEST(IpAddressTest, AnythingButANumericAddressIsRefused)
{
    // None of these give a value: empty or blank text, host names, the short form 127.1,
    // out-of-range or extra octets, bracketed or port-suffixed text, full-width digits, an
    // embedded NUL, or a zone naming an interface that does not exist.
    for (const QString& text :
         {QString(), QStringLiteral("  "), QStringLiteral("plant-pc"), QStringLiteral("localhost"),
          QStringLiteral("127.1"), QStringLiteral("256.0.0.1"), QStringLiteral("1.2.3.4.5"),
          QStringLiteral("::g"), QStringLiteral("[::1]"), QStringLiteral("127.0.0.1:4840"),
          QStringLiteral("１２７.0.0.1"),
          QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral("x"),
          QStringLiteral("fe80::1%no-such-interface")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(IpAddress::Parse(text));
    }
}

TEST(IpAddressTest, AnAddressIsTheSameWhateverItCameFrom)
{
    EXPECT_EQ(IpAddress::LocalHost(), *IpAddress::Parse(QStringLiteral(" 127.0.0.1")));
    // Family and zone are part of equality. IPv4 loopback is not ::1, and fe80::1 is not the same
    // address with zone lo, so parsed text and LocalHost() match only when both agree.
    EXPECT_FALSE(IpAddress::LocalHost() == *IpAddress::Parse(QStringLiteral("::1")));
    EXPECT_FALSE(*IpAddress::Parse(QStringLiteral("fe80::1")) ==
                 *IpAddress::Parse(QStringLiteral("fe80::1%lo")));

    // What bind() is given comes back from the system's socket address, port or not.
    for (const char* text : {"10.1.2.3", "2001:db8::7", "fe80::1%lo"}) {
        SCOPED_TRACE(text);
        const IpAddress address = *IpAddress::Parse(QString::fromLatin1(text));
        socklen_t length = 0;
        const sockaddr_storage withPort = address.WithPort(4840, length);
        // WithPort reports the length of the family's own structure, sockaddr_in or sockaddr_in6,
        // not the full storage size. That is the length a caller passes to bind().
        EXPECT_EQ(length, address.Family() == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        const std::optional<IpAddress> back =
            IpAddress::FromSocketAddress(reinterpret_cast<const sockaddr*>(&withPort));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, address);
    }
    // A Unix-domain address holds no IP address, so FromSocketAddress gives no value for it.
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    EXPECT_FALSE(IpAddress::FromSocketAddress(reinterpret_cast<const sockaddr*>(&local)));
}
