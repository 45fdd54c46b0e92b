// The service units the package installs, checked by the service manager's
// own analyser: they parse without a complaint, and the hardening chosen for
// them is in force.
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct UnitCase {
    const char* file;
    const char* checkedAs; // a template is analysed as one of its instances
    bool user;
    int threshold; // the highest exposure the analyser may find, in tenths
    std::vector<const char*> hardening;
};

const UnitCase Units[] = {
    {"taskvane.service",
     "taskvane.service",
     true,
     55,
     {"NoNewPrivileges=", "PrivateTmp=", "ProtectKernelTunables=", "ProtectKernelModules=",
      "ProtectKernelLogs=", "ProtectClock=", "RestrictSUIDSGID=", "LockPersonality=",
      "RestrictNamespaces=~user", "SystemCallArchitectures=", "SystemCallFilter=~@mount",
      "RestrictAddressFamilies=~AF_PACKET", "UMask="}},
    {"taskvane@.service",
     "taskvane@plant1.service",
     false,
     25,
     {"NoNewPrivileges=", "PrivateTmp=", "PrivateDevices=", "ProtectSystem=", "ProtectHome=",
      "ProtectProc=", "ProtectKernelTunables=", "ProtectKernelModules=", "ProtectKernelLogs=",
      "ProtectClock=", "RestrictSUIDSGID=", "LockPersonality=", "KeyringMode=",
      "RestrictNamespaces=~user", "CapabilityBoundingSet=~CAP_SYS_ADMIN",
      "SystemCallFilter=~@mount", "RestrictAddressFamilies=~AF_PACKET", "UMask=", "NotifyAccess="}},
};

class ServiceUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        analyser = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (analyser.isEmpty())
            GTEST_SKIP() << "systemd-analyze is not installed";
        ASSERT_TRUE(runtime.isValid());
    }

    // The unit as installed, but starting the program just built, which the
    // analyser wants to find.
    QString Prepared(const UnitCase& unit) const
    {
        QFile source(QStringLiteral(UNITS_FOLDER "/") + QLatin1String(unit.file));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << unit.file;
        QByteArray text = source.readAll();
        EXPECT_TRUE(text.contains("\nExecStart=/usr/bin/taskvane --service\n")) << unit.file;
        text.replace("ExecStart=/usr/bin/taskvane ", "ExecStart=" TASKVANE_BINARY " ");
        const QString path = units.filePath(QLatin1String(unit.checkedAs));
        QFile prepared(path);
        EXPECT_TRUE(prepared.open(QIODevice::WriteOnly) && prepared.write(text) == text.size());
        return path;
    }

    // The analyser's exit code, standard output and standard error.
    std::tuple<int, QString, QString> Analyse(const UnitCase& unit, QStringList arguments) const
    {
        if (unit.user)
            arguments.prepend(QStringLiteral("--user"));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The user manager's analyser looks for the user's runtime folder.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(environment);
        process.start(analyser, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QString analyser;
    QTemporaryDir runtime;
    QTemporaryDir units;
};

TEST_F(ServiceUnits, TheAnalyserFindsNothingToSayOfThem)
{
    for (const UnitCase& unit : Units) {
        // A setting it cannot parse is only a message: the output must be empty.
        const auto [code, output, errors] =
            Analyse(unit, {QStringLiteral("verify"), QStringLiteral("--man=no"), Prepared(unit)});
        EXPECT_EQ(code, 0) << unit.file;
        EXPECT_EQ(output + errors, QString()) << unit.file;
    }
}

TEST_F(ServiceUnits, TheirHardeningIsInForce)
{
    for (const UnitCase& unit : Units) {
        const auto [code, output, errors] =
            Analyse(unit, {QStringLiteral("security"), QStringLiteral("--offline=true"),
                           QStringLiteral("--threshold=%1").arg(unit.threshold), Prepared(unit)});
        EXPECT_EQ(code, 0) << unit.file << " is more exposed than " << unit.threshold / 10.0
                           << ":\n"
                           << output.toStdString() << errors.toStdString();
        const QStringList lines = output.split(u'\n');
        for (const char* setting : unit.hardening) {
            const QString passed = QStringLiteral("✓ ") + QString::fromUtf8(setting);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& line) { return line.startsWith(passed); }))
                << unit.file << ": " << setting;
        }
    }
}

} // namespace
