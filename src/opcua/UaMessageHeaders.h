#pragma once

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"

// The header at the start of every request and response body.
struct UaRequestHeader {
    UaNodeId authenticationToken;
    UaDateTime timestamp = 0;
    quint32 requestHandle = 0;
    quint32 returnDiagnostics = 0;
    QString auditEntryId;
    quint32 timeoutHint = 0;
    UaExtensionObject additionalHeader;
};

UaRequestHeader ReadRequestHeader(UaBinaryDecoder& decoder);
void WriteRequestHeader(UaBinaryEncoder& encoder, const UaRequestHeader& header);

// A response header without diagnostics, string table or additional header.
void WriteResponseHeader(UaBinaryEncoder& encoder, UaDateTime timestamp, quint32 requestHandle,
                         quint32 serviceResult);

// A whole ServiceFault body: its type id and its header.
QByteArray EncodeServiceFault(UaDateTime timestamp, quint32 requestHandle, quint32 status);
