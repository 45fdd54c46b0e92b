#include "OpcUaFuzzCheck.h"

#include "FuzzCheck.h"
#include "OpcUaSecuredInput.h"
#include "SampleItemServer.h"
#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaConnection.h"
#include "UaErrors.h"

#include <QTemporaryDir>
#include <QtEndian>

namespace {

using namespace std::chrono_literals;

std::optional<std::string> CheckReplies(const QByteArray& output, quint32 maxChunkSize)
{
    for (qsizetype at = 0; at < output.size();) {
        if (output.size() - at < 8)
            return "a reply ends inside a chunk header";
        const QByteArrayView type(output.constData() + at, 3);
        if (type != "ACK" && type != "ERR" && type != "OPN" && type != "MSG")
            return "a reply of an unknown message type";
        const quint32 size = qFromLittleEndian<quint32>(output.constData() + at + 4);
        if (size < 8 || size > maxChunkSize || size > output.size() - at)
            return "a reply chunk of a wrong size";
        at += size;
    }
    return std::nullopt;
}

// Every secured endpoint besides None, so that asymmetric OpenSecureChannel
// requests reach the certificate checks, and the harness's own client
// trusted. One key each for the whole run: making one is slow, and the
// server's random source repeats, so one channel of a kind is like the next.
const UaServerSecurity& Security()
{
    static const QTemporaryDir pkiFolder;
    static const UaServerSecurity security = [] {
        UaServerSecurity offered;
        UaCertificateRequest request;
        request.applicationUri = UaServerConfig().applicationUri;
        request.applicationName = QStringLiteral("fuzz");
        offered.own = std::make_shared<const UaKeyPair>(CreateSelfSignedCertificate(request));
        offered.pki = std::make_shared<const UaPki>(pkiFolder.path());
        offered.pki->Store(UaPki::List::Trusted, SecuredInputClient().certificate);
        offered.endpoints = UaServerSecurity::AllEndpoints(true);
        return offered;
    }();
    return security;
}

// Plain inputs are a client's stream as it is; secured ones the chunks of a
// channel the harness opens.
std::optional<std::string> CheckConnection(QByteArrayView input)
{
    SampleItemServer items;
    items.Add(QStringLiteral("Задача 1.Execute"), OpcValue(false));
    const OpcItemHandle path =
        items.Add(QStringLiteral("Задача 1.Path"), OpcValue(QStringLiteral("C:/x.fr3")));
    items.Add(QStringLiteral("Счетчик"), OpcValue(quint16(7)), OpcAccessReadable);
    items.EnablePushing(QStringLiteral("Задача 1.Path")); // the others are polled
    const SystemTimePoint start(std::chrono::hours(24 * 365 * 50));
    UaServer server(UaServerConfig{}, items, start, UaLimits{}, RepeatableRandom(), Security());
    QByteArray output;
    {
        UaConnection connection(server, start);
        if (input.startsWith(SecuredInputMark)) {
            if (auto failure = FeedSecuredInput(input, Security(), connection, start, output))
                return failure;
        } else {
            connection.ReceiveData(input, start);
            output = connection.TakeBytesToSend();
        }
        // Whatever the input subscribed to sees a pushed change, then publishing cycles.
        items.Change(path, OpcValue(QStringLiteral("C:/y.fr3")), 192, 1);
        for (const std::chrono::milliseconds step : {20ms, 100ms, 1000ms, 5000ms}) {
            server.ProcessTimers(start + step);
            if (const auto next = server.NextDeadline(); next && *next <= start + step)
                return "sampling or publishing stays due after its timers ran";
            output += connection.TakeBytesToSend();
        }
        connection.CheckTimeouts(start + 2h);
        const QByteArray late = connection.TakeBytesToSend();
        if (!connection.IsClosed())
            return "a connection outlived its channel's lifetime";
        output += late;
    }
    server.CheckTimeouts(start + 3h);
    return CheckReplies(output, server.Limits().sendBufferSize);
}

QByteArray Encode(const UaVariant& value)
{
    QByteArray out;
    UaBinaryEncoder(out).WriteVariant(value);
    return out;
}

std::optional<std::string> CheckVariantRoundTrip(QByteArrayView input)
{
    QByteArray first;
    try {
        UaBinaryDecoder decoder(input);
        first = Encode(decoder.ReadVariant());
    } catch (const UaProtocolError&) {
        return std::nullopt; // not a variant: nothing to compare
    }
    // Text that was not valid UTF-8 changes once; after that the encoding must hold.
    UaBinaryDecoder again(first);
    const QByteArray second = Encode(again.ReadVariant());
    if (again.Remaining() != 0 || second != first)
        return "a variant does not survive decoding and encoding";
    return std::nullopt;
}

} // namespace

UaRandomSource RepeatableRandom()
{
    return [next = quint8(0)](int count) mutable {
        return QByteArray(count, char(++next));
    };
}

std::optional<std::string> CheckOpcUaInput(QByteArrayView input)
{
    if (auto failure = CheckConnection(input))
        return failure;
    return CheckVariantRoundTrip(input);
}

const FuzzCheck TargetCheck = CheckOpcUaInput;
