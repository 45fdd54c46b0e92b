/*
 * Decodes the binary encoding from a borrowed byte view, advancing position_ through Take, which
 * throws as soon as a value would run past the end. Composite readers are built from the primitive
 * ones in wire order. DataValue, Variant and DiagnosticInfo can nest, so each counts its depth
 * with Enter and a DepthGuard. Array and string lengths are checked against the limits and against
 * the remaining bytes before anything is reserved, so a short message cannot force a large
 * allocation. Every failure throws UaProtocolError carrying a status code.
 */
#include "UaBinaryDecoder.h"

#include "UaErrors.h"
#include "UaStatusCodes.h"

#include <QtEndian>
#include <cstring>

namespace {

// The fewest bytes that one value of a built-in type takes on the wire.
int MinEncodedSize(UaType type)
{
    // Serves only to reject array counts that the remaining bytes cannot hold. A NodeId's smallest
    // form is an encoding byte plus a one-byte id (2), a QualifiedName is a UInt16 plus a string
    // length (6), and an ExtensionObject is a two-byte id plus an encoding byte (3).
    switch (type) {
    case UaType::Boolean:
    case UaType::SByte:
    case UaType::Byte:
    case UaType::Variant:
    case UaType::DataValue:
    case UaType::DiagnosticInfo:
    case UaType::LocalizedText:
        return 1;
    case UaType::Int16:
    case UaType::UInt16:
    case UaType::NodeId:
    case UaType::ExpandedNodeId:
        return 2;
    case UaType::Int64:
    case UaType::UInt64:
    case UaType::Double:
    case UaType::DateTime:
        return 8;
    case UaType::Guid:
        return 16;
    case UaType::QualifiedName:
        return 6;
    case UaType::ExtensionObject:
        return 3;
    default:
        // Covers the 32-bit types and the length-prefixed strings, whose prefix alone takes 4
        // bytes.
        return 4;
    }
}

// Only undoes the increment. Enter raises depth_ and reverts it itself when it throws, so the
// guard is created right after a successful Enter, and every exit, including a throw, then
// decrements depth_ exactly once.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) {}
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

} // namespace

UaBinaryDecoder::UaBinaryDecoder(QByteArrayView data, UaDecodingLimits limits)
    : data_(data), limits_(limits)
{}

const char* UaBinaryDecoder::Take(qsizetype count)
{
    // A negative count or one past the end throws before position_ moves. The returned pointer
    // points into the caller's buffer.
    if (count < 0 || count > Remaining())
        throw UaProtocolError(UaStatus::BadDecodingError, "message ends inside a value");
    const char* start = data_.data() + position_;
    position_ += count;
    return start;
}

void UaBinaryDecoder::Enter()
{
    // Depth is raised before the check. A failing call restores it, so the count stays right even
    // though no guard exists yet.
    if (++depth_ > limits_.maxDepth) {
        --depth_;
        throw UaProtocolError(UaStatus::BadEncodingLimitsExceeded, "values nested too deeply");
    }
}

bool UaBinaryDecoder::ReadBoolean()
{
    // Any nonzero byte reads as true.
    return ReadByte() != 0;
}

qint8 UaBinaryDecoder::ReadSByte()
{
    return static_cast<qint8>(*Take(1));
}

quint8 UaBinaryDecoder::ReadByte()
{
    return static_cast<quint8>(*Take(1));
}

qint16 UaBinaryDecoder::ReadInt16()
{
    return qFromLittleEndian<qint16>(Take(2));
}

quint16 UaBinaryDecoder::ReadUInt16()
{
    return qFromLittleEndian<quint16>(Take(2));
}

qint32 UaBinaryDecoder::ReadInt32()
{
    return qFromLittleEndian<qint32>(Take(4));
}

quint32 UaBinaryDecoder::ReadUInt32()
{
    return qFromLittleEndian<quint32>(Take(4));
}

qint64 UaBinaryDecoder::ReadInt64()
{
    return qFromLittleEndian<qint64>(Take(8));
}

quint64 UaBinaryDecoder::ReadUInt64()
{
    return qFromLittleEndian<quint64>(Take(8));
}

float UaBinaryDecoder::ReadFloat()
{
    const quint32 bits = ReadUInt32();
    float value;
    // The bit pattern is copied with memcpy rather than by reinterpreting the pointer, which keeps
    // the conversion well defined.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double UaBinaryDecoder::ReadDouble()
{
    const quint64 bits = ReadUInt64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString UaBinaryDecoder::ReadString()
{
    const qint32 length = ReadInt32();
    // Any negative length, not only -1, is a null string.
    if (length < 0)
        return {};
    // The limit is checked before Take, so a huge length reports BadEncodingLimitsExceeded rather
    // than a decoding error.
    if (static_cast<quint32>(length) > limits_.maxStringLength)
        throw UaProtocolError(UaStatus::BadEncodingLimitsExceeded, "string too long");
    const char* bytes = Take(length);
    if (length == 0)
        return QStringLiteral("");
    return QString::fromUtf8(bytes, length);
}

QUuid UaBinaryDecoder::ReadGuid()
{
    // The first three fields are little-endian integers, and the last 8 bytes are taken in order.
    const quint32 data1 = ReadUInt32();
    const quint16 data2 = ReadUInt16();
    const quint16 data3 = ReadUInt16();
    const auto* data4 = reinterpret_cast<const uchar*>(Take(8));
    return QUuid(data1, data2, data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5],
                 data4[6], data4[7]);
}

QByteArray UaBinaryDecoder::ReadByteString()
{
    const qint32 length = ReadInt32();
    if (length < 0)
        return {};
    if (static_cast<quint32>(length) > limits_.maxStringLength)
        throw UaProtocolError(UaStatus::BadEncodingLimitsExceeded, "byte string too long");
    const char* bytes = Take(length);
    if (length == 0)
        return QByteArray("");
    return QByteArray(bytes, length);
}

UaNodeId UaBinaryDecoder::ReadNodeId()
{
    const quint8 encoding = ReadByte();
    // The two flags of an expanded node id are read by ReadExpandedNodeId.
    switch (encoding & 0x3F) {
    case 0:
        return UaNodeId::Numeric(ReadByte());
    case 1: {
        // The namespace is read into a local first because the order in which function arguments
        // are evaluated is unspecified, and the namespace comes before the id on the wire.
        const quint8 ns = ReadByte();
        return UaNodeId::Numeric(ReadUInt16(), ns);
    }
    case 2: {
        const quint16 ns = ReadUInt16();
        return UaNodeId::Numeric(ReadUInt32(), ns);
    }
    case 3: {
        const quint16 ns = ReadUInt16();
        return UaNodeId::Text(ReadString(), ns);
    }
    case 4: {
        const quint16 ns = ReadUInt16();
        return UaNodeId{ns, ReadGuid()};
    }
    case 5: {
        const quint16 ns = ReadUInt16();
        return UaNodeId{ns, ReadByteString()};
    }
    default:
        throw UaProtocolError(UaStatus::BadDecodingError, "unknown node id encoding");
    }
}

UaExpandedNodeId UaBinaryDecoder::ReadExpandedNodeId()
{
    if (Remaining() < 1)
        throw UaProtocolError(UaStatus::BadDecodingError, "message ends inside a value");
    // The flags byte is peeked, not consumed, because ReadNodeId reads the same byte and ignores
    // the flag bits.
    const auto flags = static_cast<quint8>(data_[position_]);
    UaExpandedNodeId id;
    id.nodeId = ReadNodeId();
    // The URI comes before the server index, each present only when its flag is set.
    if (flags & 0x80)
        id.namespaceUri = ReadString();
    if (flags & 0x40)
        id.serverIndex = ReadUInt32();
    return id;
}

UaQualifiedName UaBinaryDecoder::ReadQualifiedName()
{
    UaQualifiedName name;
    name.namespaceIndex = ReadUInt16();
    name.name = ReadString();
    return name;
}

UaLocalizedText UaBinaryDecoder::ReadLocalizedText()
{
    const quint8 mask = ReadByte();
    UaLocalizedText text;
    // Each part is present only when its mask bit is set. An absent part stays a null QString.
    if (mask & 0x01)
        text.locale = ReadString();
    if (mask & 0x02)
        text.text = ReadString();
    return text;
}

UaExtensionObject UaBinaryDecoder::ReadExtensionObject()
{
    UaExtensionObject object;
    object.typeId = ReadNodeId();
    const quint8 encoding = ReadByte();
    // Only the values 0 to 2 are known. An encoding of None carries no body.
    if (encoding > 2)
        throw UaProtocolError(UaStatus::BadDecodingError, "unknown extension object encoding");
    object.encoding = static_cast<UaExtensionObject::Encoding>(encoding);
    if (object.encoding != UaExtensionObject::Encoding::None)
        object.body = ReadByteString();
    return object;
}

UaDataValue UaBinaryDecoder::ReadDataValue()
{
    Enter();
    DepthGuard guard(depth_);
    // Fields are read in wire order, which differs from bit order: source picoseconds (0x10) come
    // before the server timestamp (0x08).
    const quint8 mask = ReadByte();
    UaDataValue value;
    if (mask & 0x01)
        value.value = ReadVariant();
    if (mask & 0x02)
        value.status = ReadStatusCode();
    if (mask & 0x04)
        value.sourceTimestamp = ReadDateTime();
    if (mask & 0x10)
        value.sourcePicoseconds = ReadUInt16();
    if (mask & 0x08)
        value.serverTimestamp = ReadDateTime();
    if (mask & 0x20)
        value.serverPicoseconds = ReadUInt16();
    return value;
}

UaVariant UaBinaryDecoder::ReadVariant()
{
    Enter();
    DepthGuard guard(depth_);
    const quint8 mask = ReadByte();
    // The low six bits are the type, 0x80 marks an array and 0x40 marks dimensions.
    const quint8 typeId = mask & 0x3F;
    if (typeId > UaLastBuiltInType)
        throw UaProtocolError(UaStatus::BadDecodingError, "unknown variant type");
    UaVariant variant;
    variant.type = static_cast<UaType>(typeId);
    const bool isArray = mask & 0x80;
    if (variant.type == UaType::Null) {
        // Null carries no bytes. A null marked as an array or with dimensions is refused.
        if (isArray || (mask & 0x40))
            throw UaProtocolError(UaStatus::BadDecodingError, "array of null values");
        return variant;
    }
    if (!isArray) {
        // A scalar Variant inside a Variant is refused. Arrays of Variants are allowed, and each
        // element recurses through ReadScalar under the depth count.
        if (variant.type == UaType::Variant)
            throw UaProtocolError(UaStatus::BadDecodingError, "variant inside a scalar variant");
        variant.values.push_back(ReadScalar(variant.type));
        return variant;
    }
    variant.isArray = true;
    // The count is checked against the bytes left before reserve. For example, 1000 Doubles need
    // 8000 bytes, and with fewer left the call throws before allocating.
    const qint32 count = ReadArrayLength(MinEncodedSize(variant.type));
    variant.values.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        variant.values.push_back(ReadScalar(variant.type));
    if (mask & 0x40) {
        // Dimensions follow the elements, and their count is checked like any Int32 array.
        const qint32 rank = ReadArrayLength(4);
        // Saturates just above the element count, so it cannot overflow.
        const qint64 cap = qint64(count) + 1;
        qint64 product = 1;
        for (qint32 i = 0; i < rank; ++i) {
            const qint32 length = ReadInt32();
            if (length < 0)
                throw UaProtocolError(UaStatus::BadDecodingError, "negative array dimension");
            variant.dimensions.push_back(length);
            // For count 6 with dimensions 2 and 3, the product is 6. Dimensions of 100000 and
            // 100000 stop at the cap of 7 instead of overflowing, then fail the comparison.
            product = std::min(cap, product * std::min<qint64>(length, cap));
        }
        // Refuses a missing dimension list, or dimensions whose product differs from the element
        // count. Count 0 with a single dimension of 0 passes.
        if (rank == 0 || product != count)
            throw UaProtocolError(UaStatus::BadDecodingError, "dimensions do not match the array");
    }
    return variant;
}

UaDiagnosticInfo UaBinaryDecoder::ReadDiagnosticInfo()
{
    Enter();
    DepthGuard guard(depth_);
    const quint8 mask = ReadByte();
    UaDiagnosticInfo info;
    if (mask & 0x01)
        info.symbolicId = ReadInt32();
    if (mask & 0x02)
        info.namespaceUri = ReadInt32();
    // The locale (0x08) is read before localizedText (0x04), again following wire order rather
    // than bit order.
    if (mask & 0x08)
        info.locale = ReadInt32();
    if (mask & 0x04)
        info.localizedText = ReadInt32();
    if (mask & 0x10)
        info.additionalInfo = ReadString();
    if (mask & 0x20)
        info.innerStatusCode = ReadStatusCode();
    // Inner infos nest through the same depth count, so a chain longer than maxDepth throws.
    if (mask & 0x40)
        info.innerDiagnosticInfo = std::make_shared<UaDiagnosticInfo>(ReadDiagnosticInfo());
    return info;
}

qint32 UaBinaryDecoder::ReadArrayLength(int minElementSize)
{
    const qint32 count = ReadInt32();
    if (count < 0)
        return 0;
    if (static_cast<quint32>(count) > limits_.maxArrayLength)
        throw UaProtocolError(UaStatus::BadEncodingLimitsExceeded, "array too long");
    // The product is taken in 64 bits, so a large count times the element size cannot overflow.
    if (static_cast<qint64>(count) * minElementSize > Remaining())
        throw UaProtocolError(UaStatus::BadDecodingError, "array longer than the message");
    return count;
}

std::vector<QString> UaBinaryDecoder::ReadStringArray()
{
    // The smallest string is its 4-byte length prefix alone.
    return ReadArray<QString>([](UaBinaryDecoder& d) { return d.ReadString(); }, 4);
}

UaScalar UaBinaryDecoder::ReadScalar(UaType type)
{
    // Integers widen to qint64 or quint64 and Float to double, so UaScalar needs one alternative
    // per signedness. DateTime shares Int64 and StatusCode shares UInt32, and WriteScalar narrows
    // by the same table.
    switch (type) {
    case UaType::Null:
        return {};
    case UaType::Boolean:
        return ReadBoolean();
    case UaType::SByte:
        return qint64(ReadSByte());
    case UaType::Byte:
        return quint64(ReadByte());
    case UaType::Int16:
        return qint64(ReadInt16());
    case UaType::UInt16:
        return quint64(ReadUInt16());
    case UaType::Int32:
        return qint64(ReadInt32());
    case UaType::UInt32:
    case UaType::StatusCode:
        return quint64(ReadUInt32());
    case UaType::Int64:
    case UaType::DateTime:
        return ReadInt64();
    case UaType::UInt64:
        return ReadUInt64();
    case UaType::Float:
        return double(ReadFloat());
    case UaType::Double:
        return ReadDouble();
    case UaType::String:
    case UaType::XmlElement:
        return ReadString();
    case UaType::Guid:
        return ReadGuid();
    case UaType::ByteString:
        return ReadByteString();
    case UaType::NodeId:
        return ReadNodeId();
    case UaType::ExpandedNodeId:
        return ReadExpandedNodeId();
    case UaType::QualifiedName:
        return ReadQualifiedName();
    case UaType::LocalizedText:
        return ReadLocalizedText();
    case UaType::ExtensionObject:
        return ReadExtensionObject();
    case UaType::DataValue:
        // Nested values are held through shared pointers so that UaScalar can contain them
        // recursively.
        return std::make_shared<const UaDataValue>(ReadDataValue());
    case UaType::Variant:
        return std::make_shared<const UaVariant>(ReadVariant());
    case UaType::DiagnosticInfo:
        return std::make_shared<const UaDiagnosticInfo>(ReadDiagnosticInfo());
    }
    // Reached for a type value that the switch does not list.
    throw UaProtocolError(UaStatus::BadDecodingError, "unknown variant type");
}
