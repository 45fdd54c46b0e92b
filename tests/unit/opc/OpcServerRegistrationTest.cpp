#include "OpcServerRegistration.h"

#include "FileSettingsStore.h"
#include "OpcUaSettings.h"
#include "QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(OpcServerSwitches, CommandLinesAndWhatTheyAsk)
{
    struct Case {
        QStringList arguments;
        OpcServerStartMode mode;
    };
    using enum OpcServerStartMode;
    const Case cases[] = {
        {{}, Serve},
        {{QStringLiteral("/regserver")}, Register},
        {{QStringLiteral("-REGSERVER")}, Register},
        {{QStringLiteral("/RegServer")}, Register},
        {{QStringLiteral("/unregserver")}, Unregister},
        {{QStringLiteral("-UnRegServer")}, Unregister},
        {{QStringLiteral("/embedding")}, Serve},
        {{QStringLiteral("-AUTOMATION")}, Serve},
        {{QStringLiteral("-Embedding"), QStringLiteral("/automation")}, Serve},
        {{QStringLiteral("-embedding"), QStringLiteral("/regserver")}, Register},
        {{QStringLiteral("/unregserver"), QStringLiteral("/regserver")}, Register},
        // Not the switches: no leading sign, a longer word, a doubled sign.
        {{QStringLiteral("regserver")}, Serve},
        {{QStringLiteral("/regserverx")}, Serve},
        {{QStringLiteral("--regserver")}, Serve},
        {{QStringLiteral("\\regserver")}, Serve},
        {{QStringLiteral("/")}, Serve},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        EXPECT_EQ(OpcServerStartModeOf(row.arguments), row.mode);
    }
}

class OpcServerRegistrationTest : public ::testing::Test {
protected:
    std::optional<QString> Registered(const char* name) const
    {
        return settings.ReadString(OpcServerRegistrationKey, QString::fromLatin1(name));
    }

    QTemporaryDir home;
    FileSettingsStore settings{home.filePath(QStringLiteral("registry"))};
    const OpcServerRegistration registration{
        QStringLiteral("urn:taskvane:opcua"), QStringLiteral("opc.tcp://127.0.0.1:4840"),
        QStringLiteral("Планировщик"), QStringLiteral("© Кворикс"),
        QStringLiteral("/opt/taskvane/taskvane")};
};

TEST_F(OpcServerRegistrationTest, RegistrationWritesTheIdentityAndRemovalTakesItAway)
{
    settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"),
                         QStringLiteral("opc.tcp://127.0.0.1:4840"));
    WriteOpcServerRegistration(settings, registration);
    EXPECT_EQ(OpcServerRegistrationKey,
              QStringLiteral("\\Software\\Taskvane\\OpcUa\\Registration"));
    EXPECT_EQ(Registered("ApplicationUri"), registration.applicationUri);
    EXPECT_EQ(Registered("EndpointUrl"), registration.endpointUrl);
    EXPECT_EQ(Registered("Description"), registration.description);
    EXPECT_EQ(Registered("Vendor"), registration.vendor);
    EXPECT_EQ(Registered("Executable"), registration.executable);

    EXPECT_TRUE(RemoveOpcServerRegistration(settings));
    EXPECT_FALSE(settings.KeyExists(OpcServerRegistrationKey));
    EXPECT_FALSE(RemoveOpcServerRegistration(settings));
    // The server's own settings stay.
    EXPECT_EQ(settings.ReadString(OpcUaSettingsKey, QStringLiteral("EndpointUrl")),
              QStringLiteral("opc.tcp://127.0.0.1:4840"));
}

TEST_F(OpcServerRegistrationTest, StartUpActsOnTheSwitch)
{
    EXPECT_FALSE(UpdateOpcServerRegistration(OpcServerStartMode::Serve, settings, registration));
    EXPECT_EQ(Registered("Vendor"), registration.vendor);

    EXPECT_TRUE(
        UpdateOpcServerRegistration(OpcServerStartMode::Unregister, settings, registration));
    EXPECT_FALSE(settings.KeyExists(OpcServerRegistrationKey));

    EXPECT_TRUE(UpdateOpcServerRegistration(OpcServerStartMode::Register, settings, registration));
    EXPECT_EQ(Registered("Executable"), registration.executable);
}

// A store that refuses every change.
class RefusingStore final : public SettingsStore {
public:
    bool KeyExists(const QString&) const override { return true; }
    std::optional<QString> ReadString(const QString&, const QString&) const override
    {
        return std::nullopt;
    }
    QStringList SubKeys(const QString&) const override { return {}; }
    void CreateKey(const QString&) override { Refuse(); }
    void WriteString(const QString&, const QString&, const QString&) override { Refuse(); }
    bool DeleteValue(const QString&, const QString&) override { Refuse(); }
    bool DeleteKey(const QString&) override { Refuse(); }

private:
    [[noreturn]] static void Refuse() { throw std::runtime_error("access denied"); }
};

TEST_F(OpcServerRegistrationTest, OnlyAnExplicitRegistrationReportsARefusingStore)
{
    RefusingStore refusing;
    EXPECT_THROW(UpdateOpcServerRegistration(OpcServerStartMode::Register, refusing, registration),
                 std::runtime_error);
    EXPECT_FALSE(UpdateOpcServerRegistration(OpcServerStartMode::Serve, refusing, registration));
    EXPECT_TRUE(
        UpdateOpcServerRegistration(OpcServerStartMode::Unregister, refusing, registration));
}

} // namespace
