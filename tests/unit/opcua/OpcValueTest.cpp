#include "OpcValue.h"

#include "OpcError.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct Conversion {
    const char* name;
    OpcValue from;
    OpcVarType to;
    std::variant<OpcValue, quint32> expected; // the value, or the error code
};

} // namespace

TEST(OpcValueTest, VariantConversions)
{
    const Conversion conversions[] = {
        {"digit one to Boolean", OpcValue(QStringLiteral("1")), OpcVarType::Boolean,
         OpcValue(true)},
        {"digit zero to Boolean", OpcValue(QStringLiteral(" 0 ")), OpcVarType::Boolean,
         OpcValue(false)},
        {"word true in any case to Boolean", OpcValue(QStringLiteral("TRUE")), OpcVarType::Boolean,
         OpcValue(true)},
        {"word to Boolean", OpcValue(QStringLiteral("да")), OpcVarType::Boolean,
         OpcResult::TypeMismatch},
        {"Boolean to string", OpcValue(true), OpcVarType::String, OpcValue(QStringLiteral("True"))},
        {"Boolean true to signed is all bits set", OpcValue(true), OpcVarType::Int32,
         OpcValue(qint32(-1))},
        {"Boolean true to unsigned overflows", OpcValue(true), OpcVarType::UInt16,
         OpcResult::Overflow},
        {"number to Boolean", OpcValue(qint32(-7)), OpcVarType::Boolean, OpcValue(true)},
        {"half rounds to even, down", OpcValue(2.5), OpcVarType::Int32, OpcValue(qint32(2))},
        {"half rounds to even, up", OpcValue(3.5), OpcVarType::Int32, OpcValue(qint32(4))},
        {"too large for UInt16", OpcValue(qint32(70000)), OpcVarType::UInt16, OpcResult::Overflow},
        {"negative for UInt8", OpcValue(QStringLiteral("-1")), OpcVarType::UInt8,
         OpcResult::Overflow},
        {"numeric text to UInt16", OpcValue(QStringLiteral("65535")), OpcVarType::UInt16,
         OpcValue(quint16(65535))},
        {"fraction text to Double", OpcValue(QStringLiteral("0.25")), OpcVarType::Double,
         OpcValue(0.25)},
        {"text to number", OpcValue(QStringLiteral("12a")), OpcVarType::Int64,
         OpcResult::TypeMismatch},
        {"integer to string", OpcValue(qint64(-42)), OpcVarType::String,
         OpcValue(QStringLiteral("-42"))},
        {"double to string", OpcValue(1e20), OpcVarType::String, OpcValue(QStringLiteral("1E+20"))},
        {"empty to string", OpcValue(), OpcVarType::String, OpcValue(QStringLiteral(""))},
        {"empty to number", OpcValue(), OpcVarType::UInt16, OpcValue(quint16(0))},
        {"null to string", OpcValue::Null(), OpcVarType::String, OpcResult::TypeMismatch},
        {"NaN to integer", OpcValue(std::nan("")), OpcVarType::Int64, OpcResult::Overflow},
    };
    for (const Conversion& row : conversions) {
        SCOPED_TRACE(row.name);
        if (const auto* expected = std::get_if<OpcValue>(&row.expected)) {
            const OpcValue converted = ConvertOpcValue(row.from, row.to);
            EXPECT_EQ(converted.Type(), row.to);
            EXPECT_TRUE(converted == *expected);
        } else {
            try {
                ConvertOpcValue(row.from, row.to);
                ADD_FAILURE() << "converted";
            } catch (const OpcError& error) {
                EXPECT_EQ(error.Code(), std::get<quint32>(row.expected));
            }
        }
    }
}
