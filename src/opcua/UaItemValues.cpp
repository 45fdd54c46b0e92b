/*
 * Converts between the item server's values, result codes and quality words and their OPC UA
 * forms. ToUaVariant and FromUaVariant map each value type to a scalar variant and back.
 * DataTypeOf names the DataType node for an item's declared type, and the two status functions
 * turn item server codes and quality words into UA status codes.
 */
#include "UaItemValues.h"

#include "OpcError.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

#include <limits>

UaVariant ToUaVariant(const OpcValue& value)
{
    // Integers are stored widened, unsigned ones as quint64 and signed ones as qint64, the form in
    // which FromUaVariant reads them back; empty and null values become an empty variant, and any
    // remaining alternative is sent as a String.
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, OpcNull>)
                return UaVariant();
            else if constexpr (std::is_same_v<T, bool>)
                return UaVariant::Scalar(UaType::Boolean, v);
            else if constexpr (std::is_same_v<T, quint8>)
                return UaVariant::Scalar(UaType::Byte, quint64(v));
            else if constexpr (std::is_same_v<T, quint16>)
                return UaVariant::Scalar(UaType::UInt16, quint64(v));
            else if constexpr (std::is_same_v<T, quint32>)
                return UaVariant::Scalar(UaType::UInt32, quint64(v));
            else if constexpr (std::is_same_v<T, UtcTicks>)
                return UaVariant::Scalar(UaType::DateTime, qint64(v.ticks));
            else if constexpr (std::is_same_v<T, qint32>)
                return UaVariant::Scalar(UaType::Int32, qint64(v));
            else if constexpr (std::is_same_v<T, qint64>)
                return UaVariant::Scalar(UaType::Int64, v);
            else if constexpr (std::is_same_v<T, double>)
                return UaVariant::Scalar(UaType::Double, v);
            else
                return UaVariant::Scalar(UaType::String, v);
        },
        value.Get());
}

std::optional<OpcValue> FromUaVariant(const UaVariant& value)
{
    // Arrays have no item form, so they give nothing; a null variant gives an empty OpcValue.
    if (value.isArray)
        return std::nullopt;
    if (value.IsNull())
        return OpcValue();
    const UaScalar& scalar = value.First();
    switch (value.type) {
    case UaType::Boolean:
        return OpcValue(std::get<bool>(scalar));
    // SByte and Int16 widen into Int32, the narrowest signed type an item holds; Float likewise
    // becomes Double below.
    case UaType::SByte:
    case UaType::Int16:
    case UaType::Int32:
        return OpcValue(static_cast<qint32>(std::get<qint64>(scalar)));
    case UaType::Int64:
        return OpcValue(std::get<qint64>(scalar));
    case UaType::Byte:
        return OpcValue(static_cast<quint8>(std::get<quint64>(scalar)));
    case UaType::UInt16:
        return OpcValue(static_cast<quint16>(std::get<quint64>(scalar)));
    case UaType::UInt32:
        return OpcValue(static_cast<quint32>(std::get<quint64>(scalar)));
    // A UInt64 above qint64's maximum cannot be an Int64, so it becomes a Double: 2^64-1 turns
    // into about 1.8e19 and loses its low digits, while 42 stays the Int64 42.
    case UaType::UInt64: {
        const quint64 number = std::get<quint64>(scalar);
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return OpcValue(static_cast<double>(number));
        return OpcValue(static_cast<qint64>(number));
    }
    case UaType::Float:
    case UaType::Double:
        return OpcValue(std::get<double>(scalar));
    case UaType::String:
        return OpcValue(std::get<QString>(scalar));
    case UaType::DateTime:
        return OpcValue(UtcTicks{std::get<qint64>(scalar)});
    // Any other type, such as a structure or a NodeId, has no item form.
    default:
        return std::nullopt;
    }
}

quint32 DataTypeOf(OpcVarType type)
{
    switch (type) {
    case OpcVarType::Boolean:
        return UaId::Boolean;
    case OpcVarType::UInt8:
        return UaId::Byte;
    case OpcVarType::UInt16:
        return UaId::UInt16;
    case OpcVarType::UInt32:
        return UaId::UInt32;
    case OpcVarType::Int32:
        return UaId::Int32;
    case OpcVarType::DateTime:
        return UaId::DateTime;
    case OpcVarType::Int64:
        return UaId::Int64;
    case OpcVarType::Double:
        return UaId::Double;
    case OpcVarType::String:
        return UaId::String;
    // An item without a fixed type gets BaseDataType, which admits any value.
    case OpcVarType::Empty:
    case OpcVarType::Null:
        break;
    }
    return UaId::BaseDataType;
}

quint32 StatusFromOpcResult(quint32 code)
{
    switch (code) {
    case OpcResult::InvalidHandle:
    case OpcResult::InvalidItemId:
    case OpcResult::UnknownItemId:
        return UaStatus::BadNodeIdUnknown;
    case OpcResult::BadRights:
        return UaStatus::BadNotWritable;
    case OpcResult::BadType:
    case OpcResult::TypeMismatch:
        return UaStatus::BadTypeMismatch;
    case OpcResult::Overflow:
        return UaStatus::BadOutOfRange;
    case OpcResult::AccessDenied:
        return UaStatus::BadUserAccessDenied;
    // Every code not mapped above becomes BadInternalError.
    default:
        return UaStatus::BadInternalError;
    }
}

quint32 StatusFromQuality(quint16 quality)
{
    // Only the two top quality bits count: 0xC0 is good, 0x40 uncertain, 0x00 and 0x80 bad. For
    // example, 0xD8 masks to 0xC0 and gives Good, and 0x18 masks to 0 and gives Bad.
    switch (quality & 0xC0) {
    case 0xC0:
        return UaStatus::Good;
    case 0x40:
        return UaStatus::Uncertain;
    default:
        return UaStatus::Bad;
    }
}
