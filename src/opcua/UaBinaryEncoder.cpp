/*
 * Appends the binary encoding to out_, mirroring UaBinaryDecoder. Integers are written
 * little-endian, floats by their bit pattern, strings and byte strings with an Int32 length (-1
 * for null), and structured types as a mask byte followed by the fields it announces.
 * WriteNodeIdWithFlags picks the most compact node id form, and WriteExpandedNodeId reuses it to
 * put its flags into the same encoding byte. Strings are encoded in place, and their length is
 * patched in afterwards through PatchUInt32. WriteScalar dispatches on the UaType and reads the
 * matching UaScalar alternative, narrowing widened integers back to their wire size.
 */
#include "UaBinaryEncoder.h"

#include <QStringEncoder>
#include <QtEndian>
#include <cstring>

namespace {

// Grows the buffer and stores in place: QByteArray's append of a few bytes
// takes the general insert path, which costs more than the value it writes.
template <typename T> void AppendLittleEndian(QByteArray& out, T value)
{
    const qsizetype at = out.size();
    // The new bytes are overwritten at once. For example, a UInt32 appended at size 10 fills bytes
    // 10 to 13.
    out.resize(at + qsizetype(sizeof(T)));
    qToLittleEndian(value, out.data() + at);
}

} // namespace

void UaBinaryEncoder::WriteInt16(qint16 value)
{
    AppendLittleEndian(out_, value);
}

void UaBinaryEncoder::WriteUInt16(quint16 value)
{
    AppendLittleEndian(out_, value);
}

void UaBinaryEncoder::WriteInt32(qint32 value)
{
    AppendLittleEndian(out_, value);
}

void UaBinaryEncoder::WriteUInt32(quint32 value)
{
    AppendLittleEndian(out_, value);
}

void UaBinaryEncoder::WriteInt64(qint64 value)
{
    AppendLittleEndian(out_, value);
}

void UaBinaryEncoder::WriteUInt64(quint64 value)
{
    AppendLittleEndian(out_, value);
}

void UaBinaryEncoder::WriteFloat(float value)
{
    quint32 bits;
    // The bit pattern is copied with memcpy, mirroring ReadFloat.
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt32(bits);
}

void UaBinaryEncoder::WriteDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt64(bits);
}

void UaBinaryEncoder::WriteString(const QString& value)
{
    // A null QString becomes length -1 and an empty one length 0, so the decoder's distinction
    // between null and empty survives a round trip.
    if (value.isNull()) {
        WriteInt32(-1);
        return;
    }
    const qsizetype lengthAt = out_.size();
    // A zero length is reserved first and patched once the UTF-8 size is known. For example,
    // "Grüße" has 5 characters but takes 7 bytes.
    WriteInt32(0);
    // Encoded straight into the buffer: no temporary UTF-8 copy.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype start = out_.size();
    // requiredSpace gives an upper bound, so the buffer is made too large and then trimmed to
    // where the encoder stopped.
    out_.resize(start + encoder.requiredSpace(value.size()));
    char* end = encoder.appendToBuffer(out_.data() + start, value);
    out_.resize(end - out_.data());
    // The length counts bytes written since start, not characters.
    PatchUInt32(lengthAt, static_cast<quint32>(out_.size() - start));
}

void UaBinaryEncoder::WriteGuid(const QUuid& value)
{
    WriteUInt32(value.data1);
    WriteUInt16(value.data2);
    WriteUInt16(value.data3);
    // The last 8 bytes are copied as they are, which ReadGuid takes back in the same order.
    out_.append(reinterpret_cast<const char*>(value.data4), 8);
}

void UaBinaryEncoder::WriteByteString(const QByteArray& value)
{
    // A null byte string is written as length -1, and an empty one as length 0 with no bytes.
    if (value.isNull()) {
        WriteInt32(-1);
        return;
    }
    WriteInt32(static_cast<qint32>(value.size()));
    out_.append(value);
}

void UaBinaryEncoder::WriteNodeId(const UaNodeId& value)
{
    WriteNodeIdWithFlags(value, 0);
}

void UaBinaryEncoder::WriteNodeIdWithFlags(const UaNodeId& value, quint8 flags)
{
    const quint16 ns = value.namespaceIndex;
    std::visit(
        [this, ns, flags](const auto& id) {
            using T = std::decay_t<decltype(id)>;
            if constexpr (std::is_same_v<T, quint32>) {
                // This picks the smallest form that holds both parts. Namespace 0 with id 85 takes
                // two bytes, namespace 2 with id 1000 takes four, and namespace 300 or id 70000
                // takes seven.
                if (ns == 0 && id <= 0xFF) {
                    WriteByte(flags | 0);
                    WriteByte(static_cast<quint8>(id));
                } else if (ns <= 0xFF && id <= 0xFFFF) {
                    WriteByte(flags | 1);
                    WriteByte(static_cast<quint8>(ns));
                    WriteUInt16(static_cast<quint16>(id));
                } else {
                    WriteByte(flags | 2);
                    WriteUInt16(ns);
                    WriteUInt32(id);
                }
            } else if constexpr (std::is_same_v<T, QString>) {
                WriteByte(flags | 3);
                WriteUInt16(ns);
                WriteString(id);
            } else if constexpr (std::is_same_v<T, QUuid>) {
                WriteByte(flags | 4);
                WriteUInt16(ns);
                WriteGuid(id);
            } else {
                // The remaining alternative is the byte-string id.
                WriteByte(flags | 5);
                WriteUInt16(ns);
                WriteByteString(id);
            }
        },
        value.identifier);
}

void UaBinaryEncoder::WriteExpandedNodeId(const UaExpandedNodeId& value)
{
    // The flags go into the node id's encoding byte. A server index of 0 and a null URI are left
    // out, while an empty URI is written.
    const quint8 flags = (value.namespaceUri.isNull() ? 0 : 0x80) | (value.serverIndex ? 0x40 : 0);
    WriteNodeIdWithFlags(value.nodeId, flags);
    if (flags & 0x80)
        WriteString(value.namespaceUri);
    if (flags & 0x40)
        WriteUInt32(value.serverIndex);
}

void UaBinaryEncoder::WriteQualifiedName(const UaQualifiedName& value)
{
    WriteUInt16(value.namespaceIndex);
    WriteString(value.name);
}

void UaBinaryEncoder::WriteLocalizedText(const UaLocalizedText& value)
{
    // Each part is written only when it is not null, so an empty but non-null text still goes out
    // as length 0.
    const quint8 mask = (value.locale.isNull() ? 0 : 0x01) | (value.text.isNull() ? 0 : 0x02);
    WriteByte(mask);
    if (mask & 0x01)
        WriteString(value.locale);
    if (mask & 0x02)
        WriteString(value.text);
}

void UaBinaryEncoder::WriteExtensionObject(const UaExtensionObject& value)
{
    WriteNodeId(value.typeId);
    WriteByte(static_cast<quint8>(value.encoding));
    if (value.encoding != UaExtensionObject::Encoding::None)
        WriteByteString(value.body);
}

void UaBinaryEncoder::WriteDataValue(const UaDataValue& value)
{
    // The bits and write order match the decoder: source picoseconds come before the server
    // timestamp even though their bit is higher.
    const quint8 mask = (value.value.IsNull() ? 0 : 0x01) | (value.status ? 0x02 : 0) |
                        (value.sourceTimestamp ? 0x04 : 0) | (value.serverTimestamp ? 0x08 : 0) |
                        (value.sourcePicoseconds ? 0x10 : 0) | (value.serverPicoseconds ? 0x20 : 0);
    WriteByte(mask);
    if (mask & 0x01)
        WriteVariant(value.value);
    if (value.status)
        WriteStatusCode(*value.status);
    if (value.sourceTimestamp)
        WriteDateTime(*value.sourceTimestamp);
    if (value.sourcePicoseconds)
        WriteUInt16(*value.sourcePicoseconds);
    if (value.serverTimestamp)
        WriteDateTime(*value.serverTimestamp);
    if (value.serverPicoseconds)
        WriteUInt16(*value.serverPicoseconds);
}

void UaBinaryEncoder::WriteVariant(const UaVariant& value)
{
    quint8 mask = static_cast<quint8>(value.type);
    // Null is a single zero byte whatever isArray or dimensions hold, which matches the decoder's
    // refusal of null arrays.
    if (value.type == UaType::Null) {
        WriteByte(0);
        return;
    }
    if (value.isArray)
        mask |= 0x80;
    // Dimensions are written only for arrays that have them, and their count is not compared with
    // the element count here.
    if (value.isArray && !value.dimensions.empty())
        mask |= 0x40;
    WriteByte(mask);
    if (!value.isArray) {
        // A scalar variant is expected to hold its one value at the front of values.
        WriteScalar(value.type, value.values.front());
        return;
    }
    WriteArrayLength(static_cast<qsizetype>(value.values.size()));
    for (const UaScalar& element : value.values)
        WriteScalar(value.type, element);
    if (mask & 0x40) {
        WriteArrayLength(static_cast<qsizetype>(value.dimensions.size()));
        for (qint32 length : value.dimensions)
            WriteInt32(length);
    }
}

void UaBinaryEncoder::WriteDiagnosticInfo(const UaDiagnosticInfo& value)
{
    // localizedText has bit 0x04 and locale has bit 0x08, yet locale is written first, as
    // ReadDiagnosticInfo reads it.
    const quint8 mask = (value.symbolicId ? 0x01 : 0) | (value.namespaceUri ? 0x02 : 0) |
                        (value.localizedText ? 0x04 : 0) | (value.locale ? 0x08 : 0) |
                        (value.additionalInfo ? 0x10 : 0) | (value.innerStatusCode ? 0x20 : 0) |
                        (value.innerDiagnosticInfo ? 0x40 : 0);
    WriteByte(mask);
    if (value.symbolicId)
        WriteInt32(*value.symbolicId);
    if (value.namespaceUri)
        WriteInt32(*value.namespaceUri);
    if (value.locale)
        WriteInt32(*value.locale);
    if (value.localizedText)
        WriteInt32(*value.localizedText);
    if (value.additionalInfo)
        WriteString(*value.additionalInfo);
    if (value.innerStatusCode)
        WriteStatusCode(*value.innerStatusCode);
    // Inner infos are written recursively, each with its own mask byte.
    if (value.innerDiagnosticInfo)
        WriteDiagnosticInfo(*value.innerDiagnosticInfo);
}

void UaBinaryEncoder::WriteStringArray(const QStringList& values)
{
    WriteArrayLength(values.size());
    for (const QString& value : values)
        WriteString(value);
}

void UaBinaryEncoder::PatchUInt32(qsizetype position, quint32 value)
{
    // Overwrites four bytes already in the buffer, so position must leave room for them, as
    // WriteString's placeholder does.
    qToLittleEndian(value, out_.data() + position);
}

void UaBinaryEncoder::WriteScalar(UaType type, const UaScalar& value)
{
    // A value held in another form than its type asks for is a bug of ours;
    // std::get throws std::bad_variant_access for it.
    switch (type) {
    case UaType::Null:
        return;
    case UaType::Boolean:
        WriteBoolean(std::get<bool>(value));
        return;
    case UaType::SByte:
        // The cast keeps the low bits of the widened value, matching the width ReadScalar read.
        WriteSByte(static_cast<qint8>(std::get<qint64>(value)));
        return;
    case UaType::Byte:
        WriteByte(static_cast<quint8>(std::get<quint64>(value)));
        return;
    case UaType::Int16:
        WriteInt16(static_cast<qint16>(std::get<qint64>(value)));
        return;
    case UaType::UInt16:
        WriteUInt16(static_cast<quint16>(std::get<quint64>(value)));
        return;
    case UaType::Int32:
        WriteInt32(static_cast<qint32>(std::get<qint64>(value)));
        return;
    case UaType::UInt32:
    case UaType::StatusCode:
        WriteUInt32(static_cast<quint32>(std::get<quint64>(value)));
        return;
    case UaType::Int64:
    case UaType::DateTime:
        WriteInt64(std::get<qint64>(value));
        return;
    case UaType::UInt64:
        WriteUInt64(std::get<quint64>(value));
        return;
    case UaType::Float:
        // Values are held as double and narrowed back to float for the 4-byte wire form.
        WriteFloat(static_cast<float>(std::get<double>(value)));
        return;
    case UaType::Double:
        WriteDouble(std::get<double>(value));
        return;
    case UaType::String:
    case UaType::XmlElement:
        WriteString(std::get<QString>(value));
        return;
    case UaType::Guid:
        WriteGuid(std::get<QUuid>(value));
        return;
    case UaType::ByteString:
        WriteByteString(std::get<QByteArray>(value));
        return;
    case UaType::NodeId:
        WriteNodeId(std::get<UaNodeId>(value));
        return;
    case UaType::ExpandedNodeId:
        WriteExpandedNodeId(std::get<UaExpandedNodeId>(value));
        return;
    case UaType::QualifiedName:
        WriteQualifiedName(std::get<UaQualifiedName>(value));
        return;
    case UaType::LocalizedText:
        WriteLocalizedText(std::get<UaLocalizedText>(value));
        return;
    case UaType::ExtensionObject:
        WriteExtensionObject(std::get<UaExtensionObject>(value));
        return;
    case UaType::DataValue:
        // Nested values are dereferenced from their shared pointers and encoded recursively.
        WriteDataValue(*std::get<std::shared_ptr<const UaDataValue>>(value));
        return;
    case UaType::Variant:
        WriteVariant(*std::get<std::shared_ptr<const UaVariant>>(value));
        return;
    case UaType::DiagnosticInfo:
        WriteDiagnosticInfo(*std::get<std::shared_ptr<const UaDiagnosticInfo>>(value));
        return;
    }
}
