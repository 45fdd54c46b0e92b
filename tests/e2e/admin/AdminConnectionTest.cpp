/*
 * Drives the connection commands of the admin program end to end: adding named database
 * connections, then listing, testing and removing them. ReadConnection and ConnectionNames read
 * the stored settings back to show what reached disk. Names are matched without regard to case. A
 * password only arrives on standard input, and the tests check that it never appears on either
 * output stream. The parameterized suite feeds malformed connection commands and expects each to
 * be refused with exit 2 before anything is stored.
 */
#include "AdminSandbox.h"
#include "ConnectionSettings.h"
#include "QtPrinters.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Holds a space and both quote characters, and ReadConnection compares it exactly. It must
// therefore pass through standard input and the settings file unchanged.
const QString Secret = QStringLiteral("s3cr'et \"pa55\"");

class AdminConnectionTest : public testing::Test {
protected:
    // A SQLite file with one table, closed again before the tool opens it.
    QString MakeDatabase(const QString& name) const
    {
        const QString file = sandbox.Path(name);
        {
            // The Qt connection is named after the file, so two databases made in one test do not
            // share a connection.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(file);
            EXPECT_TRUE(database.open());
            EXPECT_TRUE(QSqlQuery(database).exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
        }
        // The inner block ends first, so no QSqlDatabase handle is alive when removeDatabase drops
        // the connection, as Qt requires.
        QSqlDatabase::removeDatabase(name);
        return file;
    }

    void ExpectNoSecret(const AdminRun& run) const
    {
        EXPECT_FALSE(run.out.contains(Secret)) << run.out;
        EXPECT_FALSE(run.errorLines.join(u'\n').contains(Secret)) << run.errorLines.join(u'\n');
    }

    AdminSandbox sandbox;
};

TEST_F(AdminConnectionTest, AddedConnectionsAreListedTriedAndRemoved)
{
    const QString file = MakeDatabase(QStringLiteral("plant.db"));
    const AdminRun add = sandbox.Run({"connection", "add", "Plant", "SQLite", "plant.db"});
    ASSERT_EQ(add.exitCode, 0) << add.errorLines.join(u'\n');
    // The connection is read back as plant although it was added as Plant, and the driver name
    // SQLite is accepted in any case.
    EXPECT_EQ(ReadConnection(sandbox.Settings(), QStringLiteral("plant"))->database, file)
        << "a relative file is kept as an absolute one";

    // --password takes no value. The password is the first line of standard input, and the exact
    // comparison below shows that the newline is not kept.
    const AdminRun remote =
        sandbox.Run({"connection", "add", "historian", "postgresql", "history", "--host",
                     "127.0.0.1", "--port", "1", "--user", "reader", "--password"},
                    Secret.toUtf8() + "\n");
    ASSERT_EQ(remote.exitCode, 0) << remote.errorLines.join(u'\n');
    ExpectNoSecret(remote);
    EXPECT_EQ(ReadConnection(sandbox.Settings(), QStringLiteral("HISTORIAN"))->password, Secret);
    const QFileInfo values(sandbox.Path(QStringLiteral(
        "config/taskvane/registry/Software/Taskvane/Connections/historian/values.ini")));
    ASSERT_TRUE(values.exists());
    EXPECT_EQ(values.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions())
        << "only the owner may read the password";

    const AdminRun list = sandbox.Run({"connection", "list"});
    EXPECT_EQ(list.exitCode, 0);
    ExpectNoSecret(list);
    // Columns are name, driver, database, host:port, user and password state. The driver is stored
    // in lower case while the name keeps its case, and an empty host and user leave adjacent tabs.
    EXPECT_EQ(list.out.split(u'\n', Qt::SkipEmptyParts),
              QStringList({"historian\tpostgresql\thistory\t127.0.0.1:1\treader\tpassword set",
                           QStringLiteral("Plant\tsqlite\t%1\t\t\tno password").arg(file)}));

    const AdminRun test = sandbox.Run({"connection", "test", "plant"});
    EXPECT_EQ(test.exitCode, 0) << test.errorLines.join(u'\n');
    EXPECT_EQ(test.out.trimmed(), "connection \"plant\" opens");

    // Nothing listens on port 1: the server's refusal comes back, the password does not.
    const AdminRun refused = sandbox.Run({"connection", "test", "historian"});
    // A failed open is exit 1 with the driver's error on one prefixed line.
    EXPECT_EQ(refused.exitCode, 1);
    ASSERT_EQ(refused.errorLines.size(), 1);
    EXPECT_TRUE(refused.errorLines.first().startsWith("taskvane-admin: connection \"historian\": "))
        << refused.errorLines.first();
    ExpectNoSecret(refused);

    // Removal also ignores case. A second removal finds nothing and exits 1, which leaves only
    // historian stored.
    EXPECT_EQ(sandbox.Run({"connection", "remove", "PLANT"}).exitCode, 0);
    EXPECT_EQ(sandbox.Run({"connection", "remove", "plant"}).exitCode, 1);
    EXPECT_EQ(ConnectionNames(sandbox.Settings()), QStringList{"historian"});
}

TEST_F(AdminConnectionTest, AnOdbcPasswordInTheConnectionStringIsNotListed)
{
    // ODBC brace quoting: inside {…} a doubled }} is a literal brace. The value is therefore the
    // secret, ;x and one closing brace, and its semicolon does not end the key. The listing must
    // mask the whole braced value.
    const QString connectionString =
        QStringLiteral("DSN=plant;UID=reader;Pwd={%1;x}}}").arg(Secret);
    ASSERT_EQ(sandbox.Run({"connection", "add", "scada", "odbc", connectionString}).exitCode, 0);
    const AdminRun list = sandbox.Run({"connection", "list"});
    EXPECT_EQ(list.exitCode, 0);
    ExpectNoSecret(list);
    EXPECT_EQ(list.out.split(u'\n', Qt::SkipEmptyParts),
              QStringList{"scada\todbc\tDSN=plant;UID=reader;Pwd=****\t\t\tno password"});
    EXPECT_EQ(ReadConnection(sandbox.Settings(), QStringLiteral("scada"))->database,
              connectionString)
        << "only the listing is masked";
}

TEST_F(AdminConnectionTest, AMissingSQLiteFileIsNotCreated)
{
    // Adding does not check that the file exists; only connection test opens it.
    ASSERT_EQ(sandbox.Run({"connection", "add", "gone", "sqlite", "gone.db"}).exitCode, 0);
    const AdminRun test = sandbox.Run({"connection", "test", "gone"});
    EXPECT_EQ(test.exitCode, 1);
    ASSERT_EQ(test.errorLines.size(), 1);
    EXPECT_TRUE(test.errorLines.first().contains("connection \"gone\": "))
        << test.errorLines.first();
    // SQLite creates a missing file on open by default, so this shows that the test opened it
    // without that.
    EXPECT_FALSE(QFile::exists(sandbox.Path(QStringLiteral("gone.db"))));
}

// One refused connection command. The lambda at the end of the case list makes name the gtest case
// name.
struct BadUse {
    const char* name;
    QStringList arguments;
    const char* message;
};

class AdminConnectionUsageTest : public testing::TestWithParam<BadUse> {};

TEST_P(AdminConnectionUsageTest, IsRefusedAndStoresNothing)
{
    // Each case builds its own sandbox, so an empty name list afterwards proves that this very
    // command stored nothing.
    const AdminSandbox sandbox;
    const AdminRun run = sandbox.Run(QStringList{"connection"} + GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_EQ(run.errorLines.size(), 1);
    EXPECT_TRUE(run.errorLines.first().contains(QString::fromUtf8(GetParam().message)))
        << run.errorLines.first();
    EXPECT_TRUE(ConnectionNames(sandbox.Settings()).isEmpty());
}

// The cases cover several faults. There is a missing action, a driver outside the known set, and a
// missing database argument. There is a name holding a path, a port above 65535, a password given
// as an option value, and test without a name.
INSTANTIATE_TEST_SUITE_P(
    Usage, AdminConnectionUsageTest,
    testing::Values(
        BadUse{"NoAction", {}, "usage: taskvane-admin connection add NAME"},
        BadUse{
            "UnknownDriver", {"add", "x", "oracle", "db"}, "\"oracle\" names no database driver"},
        BadUse{"NoDatabase", {"add", "x", "sqlite"}, "usage: taskvane-admin connection"},
        BadUse{"PathAsName", {"add", "../x", "sqlite", "db"}, "is no connection name"},
        BadUse{"BadPort", {"add", "x", "postgresql", "db", "--port", "70000"}, "no port number"},
        BadUse{"PasswordOnTheCommandLine",
               {"add", "x", "postgresql", "db", "--password=secret"},
               "knows no option \"--password=secret\""},
        BadUse{"TestWithoutName", {"test"}, "usage: taskvane-admin connection"}),
    [](const testing::TestParamInfo<BadUse>& test) { return test.param.name; });

} // namespace
