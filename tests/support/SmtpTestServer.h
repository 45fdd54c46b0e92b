#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// A real SMTP server (Debian's python3-aiosmtpd with our record_smtp.py) on
// 127.0.0.1 for one test; each message it accepts is read back by Python's
// MIME parser into a JSON object: from, to, header_to, subject, body and
// attachments (name, type, content in hex).
class SmtpTestServer {
public:
    // options: record_smtp.py's (--starttls CERT KEY, --login USER PASSWORD,
    // --refuse ADDRESS, --port N, --hang). Fails the test when it does not start.
    explicit SmtpTestServer(const QStringList& options = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int Port() const { return port_; }
    std::vector<QJsonObject> Messages() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};

// A certificate authority and a certificate it signed for "localhost", made
// by the openssl command for one test.
class TestCertificates {
public:
    TestCertificates();
    QString CaFile() const { return folder_.filePath(QStringLiteral("ca.pem")); }
    QString ServerCertificate() const { return folder_.filePath(QStringLiteral("server.pem")); }
    QString ServerKey() const { return folder_.filePath(QStringLiteral("server.key")); }

private:
    QTemporaryDir folder_;
};
