/*
 * Exercises the mail commands of the admin program against a local SmtpTestServer: storing the
 * account with its password from standard input, showing it, and sending test messages.
 * ReadMailAccount reads the stored account back to show what reached disk. The password must never
 * appear on either output stream. Commands that cannot describe an account are refused without
 * storing one.
 */
#include "AdminSandbox.h"
#include "MailSettings.h"
#include "QtPrinters.h"
#include "SmtpTestServer.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Non-ASCII text with a space, so it must survive standard input and the settings file intact.
const QString Secret = QStringLiteral("Почта-Секрет 7");

void ExpectNoSecret(const AdminRun& run)
{
    EXPECT_FALSE(run.out.contains(Secret)) << run.out.toStdString();
    EXPECT_FALSE(run.errorLines.join(u'\n').contains(Secret));
}

TEST(AdminMail, SetsTheAccountShowsItWithoutThePasswordAndSendsATest)
{
    // The server accepts only this login and refuses the one recipient named after --refuse.
    const SmtpTestServer server({QStringLiteral("--login"), QStringLiteral("reports"), Secret,
                                 QStringLiteral("--refuse"), QStringLiteral("gone@plant.example")});
    const AdminSandbox sandbox;
    const QString port = QString::number(server.Port());
    // The password is not an option. It is the first line of standard input, read without its
    // newline, and --retries 5 replaces the default.
    const AdminRun set =
        sandbox.Run({"mail", "set", "--host", "127.0.0.1", "--port", port, "--security", "none",
                     "--user", "reports", "--from", "taskvane@plant.example", "--retries", "5"},
                    Secret.toUtf8() + "\n");
    ASSERT_EQ(set.exitCode, 0) << set.errorLines.join(u'\n');
    ExpectNoSecret(set);
    const MailAccount stored = ReadMailAccount(sandbox.Settings());
    EXPECT_EQ(stored.password, Secret);
    EXPECT_EQ(stored.retries, 5);
    const QFileInfo values(
        sandbox.Path(QStringLiteral("config/taskvane/registry/Software/Taskvane/Mail/values.ini")));
    ASSERT_TRUE(values.exists());
    EXPECT_EQ(values.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions())
        << "only the owner may read the password";

    const AdminRun show = sandbox.Run({"mail", "show"});
    EXPECT_EQ(show.exitCode, 0);
    ExpectNoSecret(show);
    // Options never given show their defaults: the system's CA list, retry-pause 60 and timeout
    // 60.
    EXPECT_EQ(show.out.split(u'\n', Qt::SkipEmptyParts),
              QStringList({"host\t127.0.0.1", "port\t" + port, "security\tnone", "user\treports",
                           "password\tset", "from\ttaskvane@plant.example", "ca-file\tthe system's",
                           "retries\t5", "retry-pause\t60", "timeout\t60"}));

    const AdminRun sent = sandbox.Run({"mail", "test", "a@plant.example"});
    EXPECT_EQ(sent.exitCode, 0) << sent.errorLines.join(u'\n');
    ExpectNoSecret(sent);
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0][u"subject"].toString(), QStringLiteral("Taskvane: test message"));

    // The server's refusal, with its reply code, reaches the single error line, and the run exits
    // 1.
    const AdminRun refused = sandbox.Run({"mail", "test", "gone@plant.example"});
    EXPECT_EQ(refused.exitCode, 1);
    ExpectNoSecret(refused);
    ASSERT_EQ(refused.errorLines.size(), 1);
    EXPECT_TRUE(refused.errorLines[0].contains(QStringLiteral("550")))
        << refused.errorLines[0].toStdString();
}

TEST(AdminMail, RefusesWhatCannotBeAnAccount)
{
    const AdminSandbox sandbox;
    // Exit 2 where the arguments themselves are wrong. Exit 1 where they depend on something
    // outside them: a CA file that must exist, or a test that needs a stored account. The address
    // holding a line break exits 2 even without an account, so the recipient is checked before the
    // account.
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
    } rows[] = {
        {"no sender", {"mail", "set", "--host", "mail.plant.example"}, 2},
        {"unknown security",
         {"mail", "set", "--host", "h", "--from", "a@b.example", "--security", "ssl"},
         2},
        {"a header in the sender",
         {"mail", "set", "--host", "h", "--from", "a@b.example\r\nBcc: c@d.example"},
         2},
        {"a port that is none",
         {"mail", "set", "--host", "h", "--from", "a@b.example", "--port", "0"},
         2},
        {"a CA file that is not there",
         {"mail", "set", "--host", "h", "--from", "a@b.example", "--ca-file",
          "/nonexistent/ca.pem"},
         1},
        {"a test without an account", {"mail", "test", "a@plant.example"}, 1},
        {"a test to no address", {"mail", "test", "a@plant.example\nRCPT TO:<z@y.example>"}, 2},
    };
    for (const auto& row : rows) {
        const AdminRun run = sandbox.Run(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode)
            << row.what << ": " << run.errorLines.join(u'\n').toStdString();
    }
    // No row stored an account, which is also why the test without one exits 1.
    EXPECT_FALSE(ReadMailAccount(sandbox.Settings()).Configured());
}

} // namespace
