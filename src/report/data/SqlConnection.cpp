#include "SqlConnection.h"

#include "DataError.h"

#include <QAtomicInteger>
#include <QRegularExpression>

namespace {

struct TDriver {
    const char* word;
    const char* qtDriver;
};

constexpr TDriver Drivers[] = {
    {"sqlite", "QSQLITE"},
    {"postgresql", "QPSQL"},
    {"odbc", "QODBC"},
};

const TDriver* FindDriver(const QString& word)
{
    for (const TDriver& driver : Drivers) {
        if (word.compare(QLatin1String(driver.word), Qt::CaseInsensitive) == 0)
            return &driver;
    }
    return nullptr;
}

// Qt keeps connections in a global list by name; each of ours is unique.
QString UniqueQtName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("taskvane-report-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

QStringList ConnectionDrivers()
{
    QStringList words;
    for (const TDriver& driver : Drivers)
        words << QLatin1String(driver.word);
    return words;
}

QString DriverProblem(const QString& driver)
{
    if (FindDriver(driver))
        return {};
    return QStringLiteral("\"%1\" names no database driver (known: %2)")
        .arg(driver, ConnectionDrivers().join(QStringLiteral(", ")));
}

TSqlConnection::TSqlConnection(const QString& name, const TConnectionDefinition& definition)
    : qtName_(UniqueQtName()), password_(definition.password)
{
    const TDriver* driver = FindDriver(definition.driver);
    if (!driver)
        throw DataError(
            QStringLiteral("connection \"%1\": %2").arg(name, DriverProblem(definition.driver)));
    QSqlDatabase database = QSqlDatabase::addDatabase(QLatin1String(driver->qtDriver), qtName_);
    if (!database.isValid())
        throw DataError(QStringLiteral("connection \"%1\": the Qt driver %2 is not installed")
                            .arg(name, QLatin1String(driver->qtDriver)));
    database.setDatabaseName(definition.database);
    if (!definition.host.isEmpty())
        database.setHostName(definition.host);
    if (definition.port > 0)
        database.setPort(definition.port);
    database.setUserName(definition.user);
    database.setPassword(definition.password);
    if (driver->qtDriver == QLatin1String("QSQLITE"))
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    else if (driver->qtDriver == QLatin1String("QPSQL"))
        database.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!database.open())
        throw DataError(
            QStringLiteral("connection \"%1\": %2").arg(name, Message(database.lastError())));
}

TSqlConnection::~TSqlConnection()
{
    {
        QSqlDatabase database = QSqlDatabase::database(qtName_, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(qtName_);
}

QSqlDatabase TSqlConnection::Database() const
{
    return QSqlDatabase::database(qtName_, false);
}

QString TSqlConnection::Message(const QSqlError& error) const
{
    QString text = error.databaseText().trimmed();
    const QString driverText = error.driverText().trimmed();
    if (text.isEmpty())
        text = driverText;
    else if (!driverText.isEmpty() && !text.contains(driverText))
        text = driverText + QStringLiteral(": ") + text;
    if (!password_.isEmpty())
        text.replace(password_, QStringLiteral("***"));
    text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    return text.isEmpty() ? QStringLiteral("the database gave no reason") : text;
}
