#include "OpcValue.h"

#include "OpcError.h"

#include <cmath>
#include <limits>

namespace {

// A number on its way between types: integers stay exact, fractions stay doubles.
using Number = std::variant<qint64, double>;

[[noreturn]] void Mismatch()
{
    throw OpcError(OpcResult::TypeMismatch);
}

[[noreturn]] void Overflow()
{
    throw OpcError(OpcResult::Overflow);
}

Number ParseNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 integer = trimmed.toLongLong(&ok);
    if (ok)
        return integer;
    // Qt reads "inf" and "nan" too; a variant's text is never such a number.
    const double fraction = trimmed.toDouble(&ok);
    if (ok && std::isfinite(fraction))
        return fraction;
    Mismatch();
}

Number ToNumber(const OpcValue::Storage& value)
{
    return std::visit(
        [](const auto& v) -> Number {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return qint64(0);
            else if constexpr (std::is_same_v<T, OpcNull>)
                Mismatch();
            else if constexpr (std::is_same_v<T, bool>)
                return qint64(v ? -1 : 0); // VARIANT_TRUE is all bits set
            else if constexpr (std::is_same_v<T, QString>)
                return ParseNumber(v);
            else if constexpr (std::is_same_v<T, double>)
                return v;
            else if constexpr (std::is_same_v<T, UtcTicks>)
                return UtcTicksToOleDate(v);
            else
                return qint64(v);
        },
        value);
}

template <typename T> T ToInteger(const Number& number)
{
    qint64 integer = 0;
    if (const double* fraction = std::get_if<double>(&number)) {
        // Halves go to the even neighbour, as variant conversions round.
        const double rounded = std::nearbyint(*fraction);
        if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
            Overflow();
        integer = static_cast<qint64>(rounded);
    } else {
        integer = std::get<qint64>(number);
    }
    if (integer < std::numeric_limits<T>::min() || integer > std::numeric_limits<T>::max())
        Overflow();
    return static_cast<T>(integer);
}

double ToDouble(const Number& number)
{
    if (const qint64* integer = std::get_if<qint64>(&number))
        return static_cast<double>(*integer);
    return std::get<double>(number);
}

bool ToBoolean(const OpcValue::Storage& value)
{
    if (const QString* text = std::get_if<QString>(&value)) {
        const QString trimmed = text->trimmed();
        if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    const Number number = ToNumber(value);
    return ToDouble(number) != 0;
}

QString ToText(const OpcValue::Storage& value)
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QStringLiteral("");
            else if constexpr (std::is_same_v<T, OpcNull>)
                Mismatch();
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(v, 'G', 15);
            else if constexpr (std::is_same_v<T, UtcTicks>)
                return UtcTicksToText(v);
            else
                return QString::number(v);
        },
        value);
}

UtcTicks ToDateTime(const OpcValue::Storage& value)
{
    if (const QString* text = std::get_if<QString>(&value)) {
        if (const std::optional<UtcTicks> instant = UtcTicksFromText(*text))
            return *instant;
        Mismatch();
    }
    if (const std::optional<UtcTicks> instant = UtcTicksFromOleDate(ToDouble(ToNumber(value))))
        return *instant;
    Overflow();
}

} // namespace

OpcVarType OpcValue::Type() const
{
    static constexpr OpcVarType byIndex[] = {
        OpcVarType::Empty,  OpcVarType::Null,    OpcVarType::Int32,    OpcVarType::Double,
        OpcVarType::String, OpcVarType::Boolean, OpcVarType::UInt8,    OpcVarType::UInt16,
        OpcVarType::Int64,  OpcVarType::UInt32,  OpcVarType::DateTime,
    };
    return byIndex[storage_.index()];
}

OpcValue ConvertOpcValue(const OpcValue& value, OpcVarType type)
{
    if (value.Type() == type)
        return value;
    const OpcValue::Storage& from = value.Get();
    switch (type) {
    case OpcVarType::Empty:
        return {};
    case OpcVarType::Null:
        return OpcValue::Null();
    case OpcVarType::Boolean:
        return OpcValue(ToBoolean(from));
    case OpcVarType::String:
        return OpcValue(ToText(from));
    case OpcVarType::Double:
        return OpcValue(ToDouble(ToNumber(from)));
    case OpcVarType::UInt8:
        return OpcValue(ToInteger<quint8>(ToNumber(from)));
    case OpcVarType::UInt16:
        return OpcValue(ToInteger<quint16>(ToNumber(from)));
    case OpcVarType::Int32:
        return OpcValue(ToInteger<qint32>(ToNumber(from)));
    case OpcVarType::UInt32:
        return OpcValue(ToInteger<quint32>(ToNumber(from)));
    case OpcVarType::Int64:
        return OpcValue(ToInteger<qint64>(ToNumber(from)));
    case OpcVarType::DateTime:
        return OpcValue(ToDateTime(from));
    }
    Mismatch();
}
