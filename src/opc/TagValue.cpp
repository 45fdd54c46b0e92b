#include "TagValue.h"

#include "OpcError.h"

QString VarTypeName(OpcVarType type)
{
    switch (type) {
    case OpcVarType::Empty:
        return QStringLiteral("Empty");
    case OpcVarType::Null:
        return QStringLiteral("Null");
    case OpcVarType::Int32:
        return QStringLiteral("Integer");
    case OpcVarType::Double:
        return QStringLiteral("Double");
    case OpcVarType::DateTime:
        return QStringLiteral("Date");
    case OpcVarType::String:
        return QStringLiteral("String");
    case OpcVarType::Boolean:
        return QStringLiteral("Boolean");
    case OpcVarType::UInt8:
        return QStringLiteral("Byte");
    case OpcVarType::UInt16:
        return QStringLiteral("Word");
    case OpcVarType::UInt32:
        return QStringLiteral("LongWord");
    case OpcVarType::Int64:
        return QStringLiteral("Int64");
    }
    return QStringLiteral("type %1").arg(static_cast<int>(type));
}

QString TagValue::Describe() const
{
    switch (Type()) {
    case OpcVarType::Empty:
    case OpcVarType::Null:
        return VarTypeName(Type());
    case OpcVarType::String:
        return QLatin1Char('"') + std::get<QString>(value_.Get()) + QLatin1Char('"');
    default:
        return ToString();
    }
}

TagValue TagValue::ConvertTo(OpcVarType target) const
{
    // A written Null is kept as such: the tag's owner decides what it means.
    if (IsNull() && target != OpcVarType::Empty)
        return Null();
    try {
        return ConvertOpcValue(value_, target);
    } catch (const OpcError&) {
        throw VariantConversionError(
            QStringLiteral("Could not convert variant of type (%1) %2 into type (%3)")
                .arg(VarTypeName(Type()), Describe(), VarTypeName(target))
                .toStdString());
    }
}

template <typename T> T TagValue::ConvertedAs(OpcVarType type) const
{
    const TagValue converted = ConvertTo(type);
    if (converted.IsNull()) {
        throw VariantConversionError(
            QStringLiteral("Could not convert variant of type (Null) into type (%1)")
                .arg(VarTypeName(type))
                .toStdString());
    }
    return std::get<T>(converted.value_.Get());
}

bool TagValue::ToBoolean() const
{
    return ConvertedAs<bool>(OpcVarType::Boolean);
}

QString TagValue::ToString() const
{
    return ConvertedAs<QString>(OpcVarType::String);
}

std::uint16_t TagValue::ToUInt16() const
{
    return ConvertedAs<std::uint16_t>(OpcVarType::UInt16);
}

UtcTicks TagValue::ToDateTime() const
{
    return ConvertedAs<UtcTicks>(OpcVarType::DateTime);
}

bool operator==(const TagValue& a, const TagValue& b)
{
    if (a.Type() == b.Type())
        return a.value_ == b.value_;
    const OpcVarType ta = a.Type();
    const OpcVarType tb = b.Type();
    if (ta == OpcVarType::Empty || tb == OpcVarType::Empty || ta == OpcVarType::Null ||
        tb == OpcVarType::Null)
        return false;
    if (ta == OpcVarType::String || tb == OpcVarType::String)
        return a.ToString() == b.ToString();
    // Integers compare exactly; a fraction or a date makes both doubles.
    const auto fractional = [](OpcVarType type) {
        return type == OpcVarType::Double || type == OpcVarType::DateTime;
    };
    const OpcVarType common =
        fractional(ta) || fractional(tb) ? OpcVarType::Double : OpcVarType::Int64;
    return a.ConvertTo(common).value_ == b.ConvertTo(common).value_;
}
