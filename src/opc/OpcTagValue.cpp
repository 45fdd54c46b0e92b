#include "OpcTagValue.h"

#include <type_traits>

OpcValue ToOpcValue(const TagValue& value)
{
    return std::visit(
        [](const auto& v) -> OpcValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, TagValue::NullValue>)
                return OpcValue::Null();
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return static_cast<qint64>(v);
            else
                return v;
        },
        value.Get());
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
