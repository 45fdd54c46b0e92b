#include "Md5.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct Rfc1321Case {
    const char* text;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Rfc1321Case Rfc1321Suite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5, MatchesTheRfc1321Suite)
{
    for (const Rfc1321Case& known : Rfc1321Suite) {
        const QByteArray text(known.text);
        EXPECT_EQ(DigestToHex(DigestOfText(text)), QLatin1String(known.digest)) << known.text;
    }
}

TEST(Md5, DigestsEqualComparesEveryByte)
{
    const TMD5Digest digest = DigestOfText("abc");
    for (size_t i = 0; i < digest.size(); ++i) {
        TMD5Digest other = digest;
        other[i] ^= 1;
        EXPECT_FALSE(DigestsEqual(digest, other)) << i;
    }
    EXPECT_TRUE(DigestsEqual(digest, DigestOfText("abc")));
}

} // namespace
