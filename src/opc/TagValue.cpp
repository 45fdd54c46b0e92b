#include "TagValue.h"

#include "OpcError.h"
#include "OpcTagValue.h"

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
    // A written Null is kept as such: the tag's owner decides what it means.
    if (IsNull() && target != VarType::Empty)
        return Null();
    try {
        return ToTagValue(ConvertOpcValue(ToOpcValue(*this), static_cast<OpcVarType>(target)));
    } catch (const OpcError&) {
        throw VariantConversionError(
            QStringLiteral("Could not convert variant of type (%1) %2 into type (%3)")
                .arg(VarTypeName(Type()), Describe(), VarTypeName(target))
                .toStdString());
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
    // Integers compare exactly; a fraction or a date makes both doubles.
    const auto fractional = [](VarType type) {
        return type == VarType::Double || type == VarType::DateTime;
    };
    const VarType common = fractional(ta) || fractional(tb) ? VarType::Double : VarType::Int64;
    return a.ConvertTo(common).value_ == b.ConvertTo(common).value_;
}
