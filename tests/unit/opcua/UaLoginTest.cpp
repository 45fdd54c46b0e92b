#include "SampleItemServer.h"
#include "UaCertificateValidator.h"
#include "UaErrors.h"
#include "UaPasswordWorker.h"
#include "UaPki.h"
#include "UaServer.h"
#include "UaStatusCodes.h"
#include "UaTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <openssl/x509.h>

namespace {

using namespace std::chrono_literals;
using Reply = UaTestClient::Reply;

const QString ClientUri = QStringLiteral("urn:taskvane:tests:login-client");
const QString Peer = QStringLiteral("192.0.2.7");
const QString Policy = QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256");

UaKeyPair KeyPair(const QString& uri)
{
    UaCertificateRequest request;
    request.applicationUri = uri;
    request.applicationName = uri;
    request.hostName = QStringLiteral("localhost");
    request.notBefore = std::chrono::system_clock::now() - 1h;
    return CreateSelfSignedCertificate(request);
}

// Made once: generating keys is what takes time here.
const UaKeyPair& ClientKeys()
{
    static const UaKeyPair keys = KeyPair(ClientUri);
    return keys;
}

std::shared_ptr<const UaKeyPair> ServerKeys()
{
    static const auto keys =
        std::make_shared<const UaKeyPair>(KeyPair(QStringLiteral("urn:taskvane:tests:server")));
    return keys;
}

// The answers the server gives on the channel, in their turn or later.
struct Answers final : UaResponseSink {
    void SendResponse(quint32 requestId, const QByteArray& body, quint32) override
    {
        later.push_back({"MSG", body, requestId});
    }
    std::vector<Reply> later;
};

// The server's core with password logins checked by its worker, on a channel
// secured with Basic256Sha256 (its bytes are left out: requests go to the
// core as they are once decrypted).
class UaLoginTest : public ::testing::Test {
protected:
    UaLoginTest()
    {
        items.Add(QStringLiteral("A.B.Execute"), OpcValue(true));
        const UaPki pki(folder.path());
        pki.Store(UaPki::List::Trusted, client.certificate);
        UaServerSecurity security;
        security.own = own;
        security.pki = std::make_shared<const UaPki>(folder.path());
        security.endpoints = UaServerSecurity::OfferedEndpoints(true, false);
        security.anonymousRole.reset();
        security.checkUser = [this](const QString& name, const QByteArray& password) {
            ++checks;
            return name == QLatin1String("operator") && password == "secret"
                       ? std::optional<UaUser>(UaUser{name, UaRole::Operate})
                       : std::nullopt;
        };
        security.passwordChecks = std::make_shared<UaPasswordWorker>(1);
        server = std::make_unique<UaServer>(UaServerConfig{}, items, now, UaLimits{},
                                            SystemRandomBytes, std::move(security));
        server->OnLaterAnswers([this] { ++flushes; });
        channelId = *server->OpenChannel(answers, Peer);
        channel.emplace(server->Security());
        channel->AcceptHeader(Policy, client.certificate.Der(), own->certificate.Thumbprint(), now);
        channel->AcceptMode(UaSecurityMode::SignAndEncrypt);
        server->SetChannelSecurity(channelId, &*channel);
    }

    // The answer in the request's turn; none when it comes later.
    std::optional<Reply> Send(quint32 type, const UaNodeId& token,
                              const std::function<void(UaBinaryEncoder&)>& writeBody)
    {
        QByteArray body;
        UaBinaryEncoder encoder(body);
        encoder.WriteNodeId(UaNodeId::Numeric(type));
        UaRequestHeader header;
        header.authenticationToken = token;
        header.requestHandle = ++requestId;
        WriteRequestHeader(encoder, header);
        writeBody(encoder);
        const auto response = server->HandleRequest(channelId, requestId, body, now);
        if (!response)
            return std::nullopt;
        return Reply{"MSG", response->body, requestId};
    }

    struct Session {
        UaNodeId token;
        QByteArray nonce;
    };
    Session CreateSession()
    {
        const std::optional<Reply> reply =
            Send(UaId::CreateSessionRequest, {}, [this](UaBinaryEncoder& e) {
                e.WriteString(ClientUri);
                e.WriteString({});
                e.WriteLocalizedText({{}, QStringLiteral("login test")});
                e.WriteUInt32(1); // client
                e.WriteString({});
                e.WriteString({});
                e.WriteNullArray();
                e.WriteString({});
                e.WriteString({});
                e.WriteString(QStringLiteral("login test"));
                e.WriteByteString(QByteArray(32, 'c'));
                e.WriteByteString(client.certificate.Der());
                e.WriteDouble(60000);
                e.WriteUInt32(0);
            });
        EXPECT_TRUE(reply && UaTestClient::ResultOf(*reply) == UaStatus::Good);
        if (!reply)
            return {};
        UaBinaryDecoder payload = UaTestClient::Payload(*reply);
        payload.ReadNodeId(); // session id
        Session session;
        session.token = payload.ReadNodeId();
        payload.ReadDouble();
        session.nonce = payload.ReadByteString();
        return session;
    }

    // ActivateSession with a UserName token, signed and encrypted as a client does.
    std::optional<Reply> Activate(const Session& session, const QString& name,
                                  const QByteArray& password)
    {
        const UaSecurityPolicy& policy = *UaSecurityPolicy::Find(Policy);
        QByteArray secret(4, '\0');
        qToLittleEndian(quint32(password.size() + session.nonce.size()), secret.data());
        secret += password + session.nonce;
        // One OAEP block; what follows the length is not read.
        EVP_PKEY* serverKey = X509_get0_pubkey(own->certificate.Handle());
        secret.resize(policy.PlainBlockSize(serverKey), '\0');
        QByteArray token;
        UaBinaryEncoder tokenBody(token);
        tokenBody.WriteString(QStringLiteral("username"));
        tokenBody.WriteString(name);
        tokenBody.WriteByteString(RsaEncrypt(policy, serverKey, secret));
        tokenBody.WriteString(QStringLiteral("http://www.w3.org/2001/04/xmlenc#rsa-oaep"));
        const QByteArray signature =
            RsaSign(policy, client.privateKey.get(), own->certificate.Der() + session.nonce);
        return Send(UaId::ActivateSessionRequest, session.token, [&](UaBinaryEncoder& e) {
            e.WriteString(policy.SignatureAlgorithmUri());
            e.WriteByteString(signature);
            e.WriteNullArray();
            e.WriteNullArray();
            e.WriteExtensionObject({UaNodeId::Numeric(UaId::UserNameIdentityTokenEncoding),
                                    UaExtensionObject::Encoding::Binary, token});
            e.WriteString({});
            e.WriteByteString({});
        });
    }

    // Runs the event loop until count answers have come later.
    bool UntilAnswered(std::size_t count)
    {
        const QDeadlineTimer patience(10000);
        while (answers.later.size() < count && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return answers.later.size() == count;
    }

    QStringList Refusals() const { return items.events.filter(QStringLiteral("refused")); }

    int argc = 1;
    char program[11] = "unit_opcua";
    char* argv[2] = {program, nullptr};
    QCoreApplication application{argc, argv};
    QTemporaryDir folder;
    const UaKeyPair& client = ClientKeys();
    const std::shared_ptr<const UaKeyPair> own = ServerKeys();
    SystemTimePoint now = std::chrono::system_clock::now();
    SampleItemServer items;
    std::atomic<int> checks{0};
    int flushes = 0;
    Answers answers;
    std::unique_ptr<UaServer> server;
    quint32 channelId = 0;
    std::optional<UaChannelSecurity> channel;
    quint32 requestId = 0;
};

} // namespace

TEST_F(UaLoginTest, APasswordIsCheckedByTheWorkerAndActivateSessionAnsweredLater)
{
    const Session session = CreateSession();
    EXPECT_FALSE(Activate(session, QStringLiteral("operator"), "secret"));
    EXPECT_TRUE(answers.later.empty());
    ASSERT_TRUE(UntilAnswered(1));
    const Reply& activated = answers.later.front();
    EXPECT_EQ(UaTestClient::TypeOf(activated), UaId::ActivateSessionResponse);
    EXPECT_EQ(UaTestClient::ResultOf(activated), UaStatus::Good);
    EXPECT_EQ(activated.requestId, requestId);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(Refusals().isEmpty());

    // The session is the operator's now.
    const std::optional<Reply> written =
        Send(UaId::WriteRequest, session.token, [](UaBinaryEncoder& e) {
            e.WriteInt32(1);
            e.WriteNodeId(UaNodeId::Text(QStringLiteral("A.B.Execute"), 1));
            e.WriteUInt32(quint32(UaAttribute::Value));
            e.WriteString({});
            UaDataValue value;
            value.value = UaVariant::Scalar(UaType::Boolean, false);
            e.WriteDataValue(value);
        });
    ASSERT_TRUE(written);
    EXPECT_EQ(UaTestClient::ResultOf(*written), UaStatus::Good);
}

// Each row: a login after so many milliseconds, and how it is answered.
TEST_F(UaLoginTest, FailuresAreAnsweredLaterAndMakeTheNextLoginWaitUnchecked)
{
    struct Attempt {
        int atMs;
        const char* name;
        const char* password;
        bool later;     // checked by the worker
        quint32 status; // the answer
        const char* refusal;
    };
    const Attempt attempts[] = {
        {0, "operator", "wrong", true, UaStatus::BadUserAccessDenied,
         "refused login operator from 192.0.2.7 denied"},
        // Within its second: refused at once, even with the right password.
        {500, "operator", "secret", false, UaStatus::BadUserAccessDenied,
         "refused login operator from 192.0.2.7 backed off"},
        // That counted too: now the wait is 2 s from 500 ms.
        // The address waits for any name; its count is 3, so 4 s from here.
        {2400, "nobody", "secret", false, UaStatus::BadUserAccessDenied,
         "refused login nobody from 192.0.2.7 backed off"},
        // An unknown name is checked like a user's, and fails.
        {6500, "nobody", "secret", true, UaStatus::BadUserAccessDenied,
         "refused login nobody from 192.0.2.7 denied"},
        {14600, "operator", "secret", true, UaStatus::Good, nullptr},
    };
    const SystemTimePoint start = now;
    const Session session = CreateSession();
    int expectedChecks = 0;
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.atMs);
        now = start + std::chrono::milliseconds(attempt.atMs);
        items.events.clear();
        answers.later.clear();
        const std::optional<Reply> inTurn =
            Activate(session, QString::fromUtf8(attempt.name), attempt.password);
        EXPECT_EQ(!inTurn, attempt.later);
        if (attempt.later) {
            ++expectedChecks;
            ASSERT_TRUE(UntilAnswered(1));
        }
        const Reply& reply = inTurn ? *inTurn : answers.later.front();
        EXPECT_EQ(UaTestClient::ResultOf(reply), attempt.status);
        EXPECT_EQ(Refusals(), attempt.refusal ? QStringList{QString::fromUtf8(attempt.refusal)}
                                              : QStringList{});
        EXPECT_EQ(checks, expectedChecks);
    }
}

TEST_F(UaLoginTest, ASessionClosedWhileItsPasswordIsCheckedIsAnsweredAsGone)
{
    const Session session = CreateSession();
    EXPECT_FALSE(Activate(session, QStringLiteral("operator"), "secret"));
    const std::optional<Reply> closed = Send(UaId::CloseSessionRequest, session.token,
                                             [](UaBinaryEncoder& e) { e.WriteBoolean(true); });
    ASSERT_TRUE(closed);
    EXPECT_EQ(UaTestClient::ResultOf(*closed), UaStatus::Good);
    ASSERT_TRUE(UntilAnswered(1));
    EXPECT_EQ(UaTestClient::ResultOf(answers.later.front()), UaStatus::BadSessionIdInvalid);
}

TEST_F(UaLoginTest, WithTheWorkerFullALoginIsRefusedAtOnceUncounted)
{
    const Session first = CreateSession();
    const Session second = CreateSession();
    EXPECT_FALSE(Activate(first, QStringLiteral("operator"), "secret"));
    const std::optional<Reply> busy = Activate(second, QStringLiteral("operator"), "secret");
    ASSERT_TRUE(busy);
    EXPECT_EQ(UaTestClient::ResultOf(*busy), UaStatus::BadTooManyOperations);
    EXPECT_EQ(Refusals(),
              QStringList{QStringLiteral("refused login operator from 192.0.2.7 busy")});
    ASSERT_TRUE(UntilAnswered(1));
    EXPECT_EQ(UaTestClient::ResultOf(answers.later.front()), UaStatus::Good);
    // Not a failure: the second may log in at once.
    EXPECT_FALSE(Activate(second, QStringLiteral("operator"), "secret"));
    ASSERT_TRUE(UntilAnswered(2));
    EXPECT_EQ(UaTestClient::ResultOf(answers.later.back()), UaStatus::Good);
}

TEST_F(UaLoginTest, AClientCertificateRefusedIsKnownByItsThumbprintAndWhy)
{
    const UaKeyPair stranger = KeyPair(QStringLiteral("urn:taskvane:tests:stranger"));
    UaChannelSecurity refusing(server->Security());
    try {
        refusing.AcceptHeader(Policy, stranger.certificate.Der(), own->certificate.Thumbprint(),
                              now);
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const UaProtocolError& error) {
        EXPECT_EQ(error.Status(), UaCertificateStatus::BadCertificateUntrusted);
    }
    ASSERT_TRUE(refusing.Refused());
    EXPECT_EQ(refusing.Refused()->thumbprint, stranger.certificate.Thumbprint());
    EXPECT_EQ(CertificateStatusName(refusing.Refused()->status),
              QStringLiteral("BadCertificateUntrusted"));
    // The trusted one leaves nothing to report.
    EXPECT_FALSE(channel->Refused());
}
