#include "OpcTagValue.h"

#include <type_traits>

namespace {

// TagValue shows its numbers only as text; integers survive that exactly.
qint64 IntegerOf(const TagValue& value)
{
    return value.ToString().toLongLong();
}

} // namespace

OpcValue ToOpcValue(const TagValue& value)
{
    switch (value.Type()) {
    case VarType::Empty:
        return {};
    case VarType::Null:
        return OpcValue::Null();
    case VarType::Boolean:
        return value.ToBoolean();
    case VarType::String:
        return value.ToString();
    case VarType::UInt16:
        return value.ToUInt16();
    case VarType::UInt8:
        return static_cast<quint8>(IntegerOf(value));
    case VarType::UInt32:
        return static_cast<quint32>(IntegerOf(value));
    case VarType::DateTime:
        return value.ToDateTime();
    case VarType::Int32:
        return static_cast<qint32>(IntegerOf(value));
    case VarType::Int64:
        return IntegerOf(value);
    case VarType::Double:
        // 15 significant digits, as the variant's own text form; no tag of the
        // program holds a Double.
        return value.ToString().toDouble();
    }
    return {};
}

TagValue ToTagValue(const OpcValue& value)
{
    return std::visit(
        [](const auto& v) -> TagValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, OpcNull>)
                return TagValue::Null();
            else if constexpr (std::is_same_v<T, qint64>)
                return static_cast<std::int64_t>(v);
            else
                return v;
        },
        value.Get());
}
