#pragma once

#include "UaTypes.h"

#include <QByteArray>

// Appends the binary encoding of values to a buffer.
class UaBinaryEncoder {
public:
    explicit UaBinaryEncoder(QByteArray& out) : out_(out) {}

    QByteArray& Buffer() { return out_; }

    void WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }
    void WriteSByte(qint8 value) { out_.append(static_cast<char>(value)); }
    void WriteByte(quint8 value) { out_.append(static_cast<char>(value)); }
    void WriteInt16(qint16 value);
    void WriteUInt16(quint16 value);
    void WriteInt32(qint32 value);
    void WriteUInt32(quint32 value);
    void WriteInt64(qint64 value);
    void WriteUInt64(quint64 value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    // A null QString is written as the null string.
    void WriteString(const QString& value);
    void WriteDateTime(UaDateTime value) { WriteInt64(value); }
    void WriteGuid(const QUuid& value);
    void WriteByteString(const QByteArray& value);
    void WriteNodeId(const UaNodeId& value);
    void WriteExpandedNodeId(const UaExpandedNodeId& value);
    void WriteStatusCode(quint32 value) { WriteUInt32(value); }
    void WriteQualifiedName(const UaQualifiedName& value);
    void WriteLocalizedText(const UaLocalizedText& value);
    void WriteExtensionObject(const UaExtensionObject& value);
    void WriteDataValue(const UaDataValue& value);
    void WriteVariant(const UaVariant& value);
    void WriteDiagnosticInfo(const UaDiagnosticInfo& value);
    // The empty diagnostic info: no field present.
    void WriteNoDiagnostics() { WriteByte(0); }

    void WriteArrayLength(qsizetype count) { WriteInt32(static_cast<qint32>(count)); }
    void WriteStringArray(const QStringList& values);
    // The length -1 of an absent array.
    void WriteNullArray() { WriteInt32(-1); }

    // Overwrites four bytes at a position already written.
    void PatchUInt32(qsizetype position, quint32 value);

private:
    void WriteNodeIdWithFlags(const UaNodeId& value, quint8 flags);
    void WriteScalar(UaType type, const UaScalar& value);

    QByteArray& out_;
};
