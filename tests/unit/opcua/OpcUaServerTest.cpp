/*
 * Tests the OPC UA server's settings and start-up against a FileSettingsStore in a temporary
 * folder, with a SampleItemServer as the item source. ReadOpcUaSettings turns the stored endpoint
 * URL and listen address into an OpcUaSettings; an unusable value falls back to the loopback
 * default and is described in problem. The start-up tests point the log at the temporary folder
 * through an environment variable and start and stop the log around the server. They then read the
 * log files back to check exactly which lines were written. The security tests inspect the
 * endpoints and user rules a server derives from the settings and from whether it was given a
 * certificate store.
 */
#include "OpcUaServer.h"

#include "FileSettingsStore.h"
#include "Log.h"
#include "OpcUaSettings.h"
#include "QtPrinters.h"
#include "SampleItemServer.h"
#include "UaPki.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets an empty settings store inside its own temporary folder, so a value written by
// one test never reaches another.
class OpcUaServerTest : public ::testing::Test {
protected:
    // Writes one named value under OpcUaSettingsKey, where ReadOpcUaSettings and OpcUaServer look
    // for it.
    void Set(const char* name, const QString& value)
    {
        settings.WriteString(OpcUaSettingsKey, QString::fromLatin1(name), value);
    }

    QTemporaryDir folder;
    FileSettingsStore settings{folder.filePath(QStringLiteral("registry"))};
};

// Everything the log holds under a program folder, line by line.
QStringList LogLines(const QString& programFolder)
{
    QStringList lines;
    // Reads every file in the logs subfolder and skips any it cannot open. Empty lines are
    // dropped, so the count is the number of entries written.
    QDirIterator files(programFolder + QStringLiteral("/logs"), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    return lines;
}

} // namespace

TEST_F(OpcUaServerTest, ByDefaultTheServerListensOnLoopbackPort4840)
{
    // With nothing stored, the default endpoint, address and port apply, and no problem is
    // reported.
    const OpcUaSettings read = ReadOpcUaSettings(settings);
    EXPECT_EQ(read.endpointUrl, QStringLiteral("opc.tcp://127.0.0.1:4840"));
    EXPECT_EQ(read.listenAddress, IpAddress::LocalHost());
    EXPECT_EQ(read.port, 4840);
    EXPECT_TRUE(read.problem.isEmpty());
}

TEST_F(OpcUaServerTest, TheSettingsNameEndpointAndAddress)
{
    Set("EndpointUrl", QStringLiteral("opc.tcp://plant-pc:4855/taskvane"));
    Set("ListenAddress", QStringLiteral("0.0.0.0"));
    const OpcUaSettings read = ReadOpcUaSettings(settings);
    EXPECT_EQ(read.endpointUrl, QStringLiteral("opc.tcp://plant-pc:4855/taskvane"));
    EXPECT_EQ(read.listenAddress.ToString(), QStringLiteral("0.0.0.0"));
    // The port is taken from the endpoint URL, here 4855. The listen address comes from its own
    // setting, not from the URL's host name.
    EXPECT_EQ(read.port, 4855);
}

TEST_F(OpcUaServerTest, UnusableSettingsFallBackToTheDefaults)
{
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& row :
         {Case{"EndpointUrl", "http://plant-pc:80"}, Case{"EndpointUrl", "opc.tcp://"},
          Case{"ListenAddress", "plant-pc"}, Case{"ListenAddress", "127.1"}}) {
        SCOPED_TRACE(row.value);
        // A fresh store per row, so each unusable value is read on its own and cannot mask
        // another.
        QTemporaryDir own;
        FileSettingsStore store(own.path());
        store.WriteString(OpcUaSettingsKey, QString::fromLatin1(row.name),
                          QString::fromUtf8(row.value));
        const OpcUaSettings read = ReadOpcUaSettings(store);
        EXPECT_EQ(read.endpointUrl, QStringLiteral("opc.tcp://127.0.0.1:4840"));
        EXPECT_EQ(read.listenAddress, IpAddress::LocalHost());
        // The problem text quotes the refused value, so the log shows which setting was rejected.
        EXPECT_TRUE(read.problem.contains(QString::fromUtf8(row.value)));
    }
}

TEST_F(OpcUaServerTest, APortInUseIsOneLogLineAndNoServer)
{
    int argc = 1;
    char name[] = "unit_opcua";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QTcpServer occupant;
    // Another listener holds a loopback port the system picked, so the server's attempt to listen
    // on that same port must fail.
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost));
    Set("EndpointUrl", QStringLiteral("opc.tcp://127.0.0.1:%1").arg(occupant.serverPort()));
    // AllowNone gives the server an endpoint even without a certificate store, so Start gets as
    // far as listening.
    Set("AllowNone", QStringLiteral("1"));

    qputenv("TASKVANE_HOME", folder.path().toLocal8Bit());
    StartLog();
    SampleItemServer items;
    OpcUaServer server(items, settings, TheSystemClock());
    EXPECT_FALSE(server.Start());
    // A failed start leaves Port at 0.
    EXPECT_EQ(server.Port(), 0);
    StopLog();
    qunsetenv("TASKVANE_HOME");

    const QStringList lines = LogLines(folder.path());
    // Exactly one line: the failure is logged once, and nothing else about the start is written.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].contains(QStringLiteral("OPC UA: the server cannot listen on 127.0.0.1 port %1")
                              .arg(occupant.serverPort())))
        << lines[0];
}

TEST_F(OpcUaServerTest, TheInstanceCertificateIsCreatedAtTheFirstStartAndKeptAfterwards)
{
    qputenv("TASKVANE_HOME", folder.path().toLocal8Bit());
    StartLog();
    SampleItemServer items;
    const QString pki = folder.filePath(QStringLiteral("pki"));
    QByteArray first;
    {
        // The first server given the store creates its instance certificate. The certificate's
        // URIs hold only the application URI of the default UaServerConfig.
        const OpcUaServer server(items, settings, TheSystemClock(), {}, pki);
        ASSERT_TRUE(server.InstanceCertificate());
        first = server.InstanceCertificate()->certificate.Der();
        EXPECT_EQ(server.InstanceCertificate()->certificate.Uris(),
                  QStringList({UaServerConfig().applicationUri}));
    }
    // A second server over the same folder loads the stored certificate instead of making a new
    // one, so the DER bytes match the first.
    const OpcUaServer again(items, settings, TheSystemClock(), {}, pki);
    ASSERT_TRUE(again.InstanceCertificate());
    EXPECT_EQ(again.InstanceCertificate()->certificate.Der(), first);
    // Without a store there is no certificate, and nothing is written.
    const OpcUaServer without(items, settings, TheSystemClock());
    EXPECT_FALSE(without.InstanceCertificate());
    StopLog();
    qunsetenv("TASKVANE_HOME");

    const QString thumbprint =
        ThumbprintText(again.InstanceCertificate()->certificate.Thumbprint());
    const QStringList lines = LogLines(folder.path());
    // Only the creation is logged. Loading the kept certificate, and a server without a store,
    // write no line.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("OPC UA: the instance certificate %1 was created in ").arg(thumbprint)))
        << lines[0];
}

TEST_F(OpcUaServerTest, OutOfTheBoxOnlyEncryptedEndpointsAndUserLogins)
{
    SampleItemServer items;
    const QString pki = folder.filePath(QStringLiteral("pki"));
    // Lists each endpoint as the policy name after '#' in its URI, or None when there is no
    // policy, followed by the security mode as a number.
    const auto offered = [&](const OpcUaServer& server) {
        QStringList endpoints;
        for (const UaEndpointSecurity& endpoint : server.Security().endpoints)
            endpoints << QStringLiteral("%1 %2")
                             .arg(endpoint.policy ? endpoint.policy->uri.section(u'#', 1)
                                                  : QStringLiteral("None"))
                             .arg(static_cast<int>(endpoint.mode));
        return endpoints;
    };
    {
        const OpcUaServer server(items, settings, TheSystemClock(), {}, pki);
        // By default, three policies are offered, each only in mode 3, sign and encrypt. There is
        // no anonymous role, and user logins are checked.
        EXPECT_EQ(offered(server), QStringList({QStringLiteral("Basic256Sha256 3"),
                                                QStringLiteral("Aes128_Sha256_RsaOaep 3"),
                                                QStringLiteral("Aes256_Sha256_RsaPss 3")}));
        EXPECT_FALSE(server.Security().anonymousRole);
        EXPECT_TRUE(server.Security().checkUser);
    }
    Set("AllowNone", QStringLiteral("1"));
    Set("AllowAnonymous", QStringLiteral("read"));
    {
        const OpcUaServer server(items, settings, TheSystemClock(), {}, pki);
        // With AllowNone there are seven endpoints. They include Basic256Sha256 in sign-only mode
        // 2 and end with None in mode 1.
        EXPECT_EQ(offered(server).size(), 7);
        EXPECT_TRUE(offered(server).contains(QStringLiteral("Basic256Sha256 2")));
        EXPECT_EQ(offered(server).last(), QStringLiteral("None 1"));
        // AllowAnonymous set to read gives anonymous sessions the Read role.
        EXPECT_EQ(server.Security().anonymousRole, UaRole::Read);
    }
    // Without a certificate nothing secure can be offered, and the server stays off.
    Set("AllowNone", QStringLiteral("0"));
    const OpcUaServer bare(items, settings, TheSystemClock());
    // With no store and None forbidden again, the server has no endpoint to offer.
    EXPECT_TRUE(bare.Security().endpoints.empty());
}
