#include "SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

SmtpTestServer::SmtpTestServer(const QStringList& options)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter, which has python3-aiosmtpd.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral("-W"), QStringLiteral("ignore"),
                               QStringLiteral(RECORD_SMTP_SCRIPT), QStringLiteral("--folder"),
                               folder_.path()} +
                       options);
    // The script says its port once it listens.
    while (process_.state() != QProcess::NotRunning && !process_.canReadLine())
        process_.waitForReadyRead(10000);
    const QByteArray line = process_.readLine().trimmed();
    EXPECT_TRUE(line.startsWith("port ")) << "record_smtp.py did not start: " << line.toStdString();
    port_ = line.mid(5).toInt();
}

SmtpTestServer::~SmtpTestServer()
{
    process_.kill();
    process_.waitForFinished();
}

std::vector<QJsonObject> SmtpTestServer::Messages() const
{
    std::vector<QJsonObject> messages;
    const QDir folder(folder_.path());
    for (const QString& name :
         folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            messages.push_back(QJsonDocument::fromJson(file.readAll()).object());
    }
    return messages;
}

TestCertificates::TestCertificates()
{
    const auto openssl = [this](const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(folder_.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), arguments);
        process.waitForFinished();
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    };
    QFile extensions(folder_.filePath(QStringLiteral("server.ext")));
    EXPECT_TRUE(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    extensions.close();
    const QStringList key{QStringLiteral("-newkey"), QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
            QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                        QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=Delivery Test CA")});
    openssl(QStringList{QStringLiteral("req")} + key +
            QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                        QStringLiteral("-out"), QStringLiteral("server.csr"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=localhost")});
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
             QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.pem")});
}
