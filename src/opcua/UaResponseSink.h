#pragma once

#include <QByteArray>

// Where the answers of one secure channel go, including those the server
// sends later than the request's own turn (Publish).
class UaResponseSink {
public:
    virtual ~UaResponseSink() = default;
    // body begins with the response's type id; requestHandle is the request header's.
    virtual void SendResponse(quint32 requestId, const QByteArray& body, quint32 requestHandle) = 0;
};
