#include "TagValue.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A value read as a number: an integer, or a double when it has a fraction.
struct Number {
    bool isInteger = true;
    std::int64_t integer = 0;
    double real = 0;

    double AsDouble() const { return isInteger ? static_cast<double>(integer) : real; }
    bool IsZero() const { return isInteger ? integer == 0 : real == 0; }
};

std::optional<Number> ParseNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong integer = trimmed.toLongLong(&ok);
    if (ok)
        return Number{true, integer, 0};
    const double real = trimmed.toDouble(&ok); // the C locale: "." separates decimals
    if (ok && std::isfinite(real))
        return Number{false, 0, real};
    return std::nullopt;
}

template <typename Integer> std::optional<Integer> InRange(const Number& number)
{
    constexpr auto Min = std::numeric_limits<Integer>::min();
    constexpr auto Max = std::numeric_limits<Integer>::max();
    if (number.isInteger) {
        if (number.integer < static_cast<std::int64_t>(Min) ||
            (number.integer > 0 && static_cast<std::uint64_t>(number.integer) > Max))
            return std::nullopt;
        return static_cast<Integer>(number.integer);
    }
    const double rounded = std::nearbyint(number.real); // half to even, as OLE rounds
    // 2^63 itself is out of range for Int64, so compare against the bound as a double strictly.
    if (!(rounded >= static_cast<double>(Min) && rounded < static_cast<double>(Max) + 1.0))
        return std::nullopt;
    return static_cast<Integer>(rounded);
}

} // namespace

QString VarTypeName(VarType type)
{
    switch (type) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::Int32:
        return QStringLiteral("Integer");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::DateTime:
        return QStringLiteral("Date");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::UInt8:
        return QStringLiteral("Byte");
    case VarType::UInt16:
        return QStringLiteral("Word");
    case VarType::UInt32:
        return QStringLiteral("LongWord");
    case VarType::Int64:
        return QStringLiteral("Int64");
    }
    return QStringLiteral("type %1").arg(static_cast<int>(type));
}

VarType TagValue::Type() const
{
    static constexpr VarType Types[] = {VarType::Empty,  VarType::Null,    VarType::Boolean,
                                        VarType::UInt8,  VarType::UInt16,  VarType::Int32,
                                        VarType::Int64,  VarType::Double,  VarType::String,
                                        VarType::UInt32, VarType::DateTime};
    return Types[value_.index()];
}

namespace {

// The value as a number; nothing for Null and for text that is no number.
std::optional<Number> ToNumber(const auto& storage)
{
    return std::visit(
        [&](const auto& v) -> std::optional<Number> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return Number{};
            else if constexpr (std::is_same_v<T, TagValue::NullValue>)
                return std::nullopt;
            else if constexpr (std::is_same_v<T, bool>)
                return Number{true, v ? -1 : 0, 0}; // OLE's VARIANT_TRUE
            else if constexpr (std::is_same_v<T, double>)
                return Number{false, 0, v};
            else if constexpr (std::is_same_v<T, QString>)
                return ParseNumber(v);
            else if constexpr (std::is_same_v<T, UtcTicks>)
                return Number{false, 0, UtcTicksToOleDate(v)};
            else
                return Number{true, static_cast<std::int64_t>(v), 0};
        },
        storage);
}

} // namespace

QString TagValue::Describe() const
{
    switch (Type()) {
    case VarType::Empty:
    case VarType::Null:
        return VarTypeName(Type());
    case VarType::String:
        return QLatin1Char('"') + std::get<QString>(value_) + QLatin1Char('"');
    default:
        return ToString();
    }
}

TagValue TagValue::ConvertTo(VarType target) const
{
    const VarType source = Type();
    if (source == target || target == VarType::Empty)
        return target == VarType::Empty ? TagValue() : *this;
    if (target == VarType::Null || source == VarType::Null)
        return Null();

    const auto fail = [&]() -> TagValue {
        throw VariantConversionError(
            QStringLiteral("Could not convert variant of type (%1) %2 into type (%3)")
                .arg(VarTypeName(source), Describe(), VarTypeName(target))
                .toStdString());
    };
    if (target == VarType::String) {
        if (source == VarType::Empty)
            return QString();
        if (source == VarType::Boolean)
            return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
        if (source == VarType::DateTime)
            return UtcTicksToText(std::get<UtcTicks>(value_));
        const Number number = *ToNumber(value_);
        return number.isInteger ? QString::number(number.integer)
                                : QString::number(number.real, 'g', 15);
    }

    if (target == VarType::Boolean && source == VarType::String) {
        const QString text = std::get<QString>(value_).trimmed();
        if (text == QLatin1String("1") ||
            text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text == QLatin1String("0") ||
            text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return fail();
    }

    if (target == VarType::DateTime && source == VarType::String) {
        if (const std::optional<UtcTicks> instant = UtcTicksFromText(std::get<QString>(value_)))
            return *instant;
        return fail();
    }

    const std::optional<Number> number = ToNumber(value_);
    if (!number)
        return fail();
    const auto checked = [&](auto converted) -> TagValue {
        if (!converted)
            return fail();
        return *converted;
    };
    switch (target) {
    case VarType::Boolean:
        return !number->IsZero();
    case VarType::UInt8:
        return checked(InRange<std::uint8_t>(*number));
    case VarType::UInt16:
        return checked(InRange<std::uint16_t>(*number));
    case VarType::UInt32:
        return checked(InRange<std::uint32_t>(*number));
    case VarType::Int32:
        return checked(InRange<std::int32_t>(*number));
    case VarType::Int64:
        return checked(InRange<std::int64_t>(*number));
    case VarType::Double:
        return number->AsDouble();
    case VarType::DateTime:
        return checked(UtcTicksFromOleDate(number->AsDouble()));
    default:
        return fail();
    }
}

template <typename T> T TagValue::ConvertedAs(VarType type) const
{
    const TagValue converted = ConvertTo(type);
    if (converted.IsNull()) {
        throw VariantConversionError(
            QStringLiteral("Could not convert variant of type (Null) into type (%1)")
                .arg(VarTypeName(type))
                .toStdString());
    }
    return std::get<T>(converted.value_);
}

bool TagValue::ToBoolean() const
{
    return ConvertedAs<bool>(VarType::Boolean);
}

QString TagValue::ToString() const
{
    return ConvertedAs<QString>(VarType::String);
}

std::uint16_t TagValue::ToUInt16() const
{
    return ConvertedAs<std::uint16_t>(VarType::UInt16);
}

UtcTicks TagValue::ToDateTime() const
{
    return ConvertedAs<UtcTicks>(VarType::DateTime);
}

bool operator==(const TagValue& a, const TagValue& b)
{
    if (a.value_.index() == b.value_.index())
        return a.value_ == b.value_;
    const VarType ta = a.Type();
    const VarType tb = b.Type();
    if (ta == VarType::Empty || tb == VarType::Empty || ta == VarType::Null || tb == VarType::Null)
        return false;
    if (ta == VarType::String || tb == VarType::String)
        return a.ToString() == b.ToString();
    const Number na = *ToNumber(a.value_);
    const Number nb = *ToNumber(b.value_);
    if (na.isInteger && nb.isInteger)
        return na.integer == nb.integer;
    return na.AsDouble() == nb.AsDouble();
}
