/*
 * Checks OpcServerModule: the identity it takes at creation, the registration it builds from the
 * settings, the refusal of a second module, and a real start with a test client over TCP. The
 * fixture points TASKVANE_HOME at a temporary folder for the certificate store and keeps its own
 * settings file. Tests that start the server make a QCoreApplication and pump its events while
 * waiting for replies, since the server runs on the same thread. LogCapture collects the log, so
 * the client records and the start-up warnings can be checked.
 */
#include "OpcServerModule.h"

#include "Clock.h"
#include "FileSettingsStore.h"
#include "LogCapture.h"
#include "OpcUaSettings.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "TagsList.h"
#include "TfrxResources.h"
#include "UaTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class OpcServerModuleTest : public ::testing::Test {
protected:
    // The server's certificate store goes into the program folder.
    OpcServerModuleTest() { qputenv("TASKVANE_HOME", home.path().toLocal8Bit()); }
    // The variable is unset, not put back to any earlier value.
    ~OpcServerModuleTest() override { qunsetenv("TASKVANE_HOME"); }

    // The log without the server's own records (its certificate, its settings).
    static QStringList ClientRecords(const QStringList& lines)
    {
        // Records beginning with "OPC UA" are left out, leaving those about clients.
        QStringList records;
        for (const QString& line : lines) {
            if (!line.startsWith(QStringLiteral("OPC UA")))
                records << line;
        }
        return records;
    }

    QTemporaryDir home;
    FileSettingsStore settings{home.filePath(QStringLiteral("registry"))};
};

TEST_F(OpcServerModuleTest, VendorAndDescriptionAreTakenAtCreation)
{
    {
        // The module is made before the resource texts exist, and it keeps the built-in identity
        // although they are added while it lives.
        OpcServerModule module;
        Resources().AddText(QStringLiteral("qr0172"), QStringLiteral("Vendor"));
        Resources().AddText(QStringLiteral("qr0658"), QStringLiteral("Scheduler"));
        EXPECT_EQ(module.Identity().manufacturerName, QStringLiteral("© Кворикс"));
        EXPECT_EQ(module.Identity().applicationName,
                  QStringLiteral("Планировщик заданий генератора отчетов ИВК Кворикс"));
    }
    // A module made after the texts were added takes them.
    OpcServerModule later;
    EXPECT_EQ(later.Identity().manufacturerName, QStringLiteral("Vendor"));
    EXPECT_EQ(later.Identity().applicationName, QStringLiteral("Scheduler"));
}

TEST_F(OpcServerModuleTest, TheRegistrationNamesTheConfiguredEndpointAndThisProgram)
{
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"),
                         QStringLiteral("opc.tcp://plant-pc:4855"));
    const OpcServerModule module;
    const OpcServerRegistration registration = module.Registration(settings);
    EXPECT_EQ(registration.applicationUri, QStringLiteral("urn:taskvane:opcua"));
    EXPECT_EQ(registration.endpointUrl, QStringLiteral("opc.tcp://plant-pc:4855"));
    EXPECT_EQ(registration.description, module.Identity().applicationName);
    EXPECT_EQ(registration.vendor, module.Identity().manufacturerName);
    // The executable is this test program, named unit_opcserver.
    EXPECT_TRUE(registration.executable.endsWith(QStringLiteral("/unit_opcserver")))
        << registration.executable.toStdString();
}

TEST_F(OpcServerModuleTest, ASecondModuleIsRefused)
{
    OpcServerModule module;
    // The second constructor throws, and the global OpcServer still points at the first module's
    // item server.
    EXPECT_THROW(OpcServerModule second, std::logic_error);
    EXPECT_EQ(OpcServer, &module.ItemServer());
}

// The replies to one request over a real socket, the server on this thread.
std::vector<UaTestClient::Reply> Exchange(QTcpSocket& socket, UaTestClient& client,
                                          const QByteArray& request)
{
    socket.write(request);
    std::vector<UaTestClient::Reply> replies;
    const QDeadlineTimer patience(10000); // a dead server must not hang the run
    while (replies.empty() && !patience.hasExpired()) {
        // Events are processed in slices of up to 50 ms so the server on this thread can answer,
        // and the loop ends on the first read that yields any reply.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        replies = client.Receive(socket.readAll());
    }
    return replies;
}

TEST_F(OpcServerModuleTest, ClientsReachTheServerFromStartUntilStop)
{
    int argc = 1;
    char name[] = "unit_opcserver";
    char* argv[] = {name, nullptr};
    // The server needs an application object on this thread, and argv names it unit_opcserver.
    QCoreApplication application(argc, argv);
    // Port 0 lets the system choose a free port, which is read back from Port().
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"),
                         QStringLiteral("opc.tcp://127.0.0.1:0"));
    // AllowNone lets the test client connect without encryption.
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowNone"), QStringLiteral("1"));
    LogCapture log;
    TTagsList tags(false);
    // The global TagsList is set for this run and reset to null after Stop.
    TagsList = &tags;

    OpcServerModule module;
    std::vector<bool> told;
    // The hook records each change: true when the client connects, false when Stop drops it.
    module.ItemServer().SetClientsConnectedHook([&](bool connected) { told.push_back(connected); });
    ASSERT_TRUE(module.Start(settings, TheSystemClock()));
    ASSERT_NE(module.Port(), 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, module.Port());
    UaTestClient client;
    ASSERT_EQ(Exchange(socket, client, client.Hello()).size(), 1u);
    ASSERT_EQ(Exchange(socket, client, client.Open()).size(), 1u);
    const auto session = Exchange(socket, client, client.CreateSession());
    ASSERT_EQ(session.size(), 1u);
    // A result of 0 is the good status in OPC UA.
    EXPECT_EQ(UaTestClient::ResultOf(session.front()), 0u);
    EXPECT_EQ(OpcClientCount, 1);
    EXPECT_EQ(told, std::vector<bool>{true});

    // Stop closes the port, drops the client and its count, and logs the disconnection with the
    // client's name.
    module.Stop();
    EXPECT_EQ(module.Port(), 0);
    EXPECT_EQ(OpcClientCount, 0);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    TagsList = nullptr;
    EXPECT_EQ(ClientRecords(log.Lines()),
              (QStringList{QStringLiteral("Подключение OPC клиента"),
                           QStringLiteral("Имя OPC клиента: test"),
                           QStringLiteral("Отключение OPC клиента: test")}));
}

TEST_F(OpcServerModuleTest, AnEndpointBeyondLoopbackIsLoggedAsReachableFromTheNetwork)
{
    int argc = 1;
    char name[] = "unit_opcserver";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const struct {
        const char* listenAddress;
        bool warned;
    } cases[] = {{"127.0.0.1", false}, {"::1", false}, {"0.0.0.0", true}};
    for (const auto& c : cases) {
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"),
                             QStringLiteral("opc.tcp://localhost:0"));
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("ListenAddress"),
                             QString::fromLatin1(c.listenAddress));
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowNone"), QStringLiteral("1"));
        // Each case has its own capture and module, so one case's warning cannot count for
        // another.
        LogCapture log;
        OpcServerModule module;
        ASSERT_TRUE(module.Start(settings, TheSystemClock())) << c.listenAddress;
        module.Stop();
        const QStringList warnings = log.Lines().filter(QStringLiteral("доступен из сети"));
        EXPECT_EQ(warnings.size(), c.warned ? 1 : 0) << c.listenAddress;
        if (c.warned) {
            EXPECT_EQ(warnings.first(),
                      QStringLiteral("OPC UA сервер доступен из сети без шифрования и проверки "
                                     "клиентов: 0.0.0.0"));
        }
    }
}

TEST_F(OpcServerModuleTest, WhatIsAllowedBeyondTheSecureDefaultIsLoggedAtEveryStart)
{
    int argc = 1;
    char name[] = "unit_opcserver";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"),
                         QStringLiteral("opc.tcp://127.0.0.1:0"));
    const QString noneWarning = QStringLiteral("OPC UA сервер принимает соединения без шифрования");
    const QString anonymousWarning =
        QStringLiteral("OPC UA сервер принимает анонимных клиентов с ролью: read");
    const auto start = [&] {
        LogCapture log;
        OpcServerModule module;
        EXPECT_TRUE(module.Start(settings, TheSystemClock()));
        module.Stop();
        return log.Lines();
    };
    // With default settings neither warning appears.
    QStringList lines = start();
    EXPECT_FALSE(lines.contains(noneWarning));
    EXPECT_TRUE(lines.filter(QStringLiteral("анонимных")).isEmpty());

    settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowNone"), QStringLiteral("1"));
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowAnonymous"),
                         QStringLiteral("read"));
    // Two starts in one process each log both warnings once, so they are not logged only at the
    // first start.
    for (int run = 0; run < 2; ++run) {
        lines = start();
        EXPECT_EQ(lines.count(noneWarning), 1);
        EXPECT_EQ(lines.count(anonymousWarning), 1);
    }
}

} // namespace
