/*
 * Reads and writes the headers at the start of request and response bodies in the UA binary
 * encoding, field by field in order, and builds a ServiceFault body from a response header alone.
 */
#include "UaMessageHeaders.h"

#include "UaWellKnownIds.h"

UaRequestHeader ReadRequestHeader(UaBinaryDecoder& decoder)
{
    UaRequestHeader header;
    // The fields are read in their encoded order; WriteRequestHeader writes them in the same
    // order, so the two stay paired.
    header.authenticationToken = decoder.ReadNodeId();
    header.timestamp = decoder.ReadDateTime();
    header.requestHandle = decoder.ReadUInt32();
    header.returnDiagnostics = decoder.ReadUInt32();
    header.auditEntryId = decoder.ReadString();
    header.timeoutHint = decoder.ReadUInt32();
    header.additionalHeader = decoder.ReadExtensionObject();
    return header;
}

void WriteRequestHeader(UaBinaryEncoder& encoder, const UaRequestHeader& header)
{
    encoder.WriteNodeId(header.authenticationToken);
    encoder.WriteDateTime(header.timestamp);
    encoder.WriteUInt32(header.requestHandle);
    encoder.WriteUInt32(header.returnDiagnostics);
    encoder.WriteString(header.auditEntryId);
    encoder.WriteUInt32(header.timeoutHint);
    encoder.WriteExtensionObject(header.additionalHeader);
}

void WriteResponseHeader(UaBinaryEncoder& encoder, UaDateTime timestamp, quint32 requestHandle,
                         quint32 serviceResult)
{
    encoder.WriteDateTime(timestamp);
    encoder.WriteUInt32(requestHandle);
    encoder.WriteStatusCode(serviceResult);
    // Diagnostics, string table and additional header are sent empty, whatever the request asked
    // for in returnDiagnostics.
    encoder.WriteNoDiagnostics();
    encoder.WriteNullArray(); // string table
    encoder.WriteExtensionObject({});
}

QByteArray EncodeServiceFault(UaDateTime timestamp, quint32 requestHandle, quint32 status)
{
    QByteArray body;
    UaBinaryEncoder encoder(body);
    // The type id comes first so the peer can tell a fault from the response it expected.
    encoder.WriteNodeId(UaNodeId::Numeric(UaId::ServiceFault));
    WriteResponseHeader(encoder, timestamp, requestHandle, status);
    return body;
}
