#include "TagConversion.h"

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

namespace {

template <typename T> T ConvertedAs(const OpcValue& value, OpcVarType type)
{
    const OpcValue converted = ConvertTagValue(value, type);
    if (converted.IsNull()) {
        throw VariantConversionError(
            QStringLiteral("Could not convert variant of type (Null) into type (%1)")
                .arg(VarTypeName(type))
                .toStdString());
    }
    return std::get<T>(converted.Get());
}

} // namespace

OpcValue ConvertTagValue(const OpcValue& value, OpcVarType target)
{
    if (value.IsNull() && target != OpcVarType::Empty)
        return OpcValue::Null();
    try {
        return ConvertOpcValue(value, target);
    } catch (const OpcError&) {
        throw VariantConversionError(
            QStringLiteral("Could not convert variant of type (%1) %2 into type (%3)")
                .arg(VarTypeName(value.Type()), DescribeValue(value), VarTypeName(target))
                .toStdString());
    }
}

bool TagBoolean(const OpcValue& value)
{
    return ConvertedAs<bool>(value, OpcVarType::Boolean);
}

QString TagText(const OpcValue& value)
{
    return ConvertedAs<QString>(value, OpcVarType::String);
}

QString DescribeValue(const OpcValue& value)
{
    switch (value.Type()) {
    case OpcVarType::Empty:
    case OpcVarType::Null:
        return VarTypeName(value.Type());
    case OpcVarType::String:
        return QLatin1Char('"') + std::get<QString>(value.Get()) + QLatin1Char('"');
    default:
        return TagText(value);
    }
}
