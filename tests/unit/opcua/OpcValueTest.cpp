/*
 * Table-driven tests of ConvertOpcValue, and of the mapping between OpcValue and the OPC UA wire
 * variant. ConvertOpcValue either gives a value of the requested OpcVarType or throws OpcError
 * with an OpcResult code. Each Conversion row expects one of these outcomes, and the loop chooses
 * its check by which alternative the row's variant holds. Conversions between dates and numbers
 * use local time, so the time zone is fixed before the table runs.
 */
#include "OpcValue.h"

#include "OpcError.h"
#include "QtPrinters.h"
#include "UaItemValues.h"
#include "UaWellKnownIds.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

// A row holds the name shown in a failure trace, the source value, the target type, and the
// outcome: either the exact converted value or the code the conversion must throw.
struct Conversion {
    const char* name;
    OpcValue from;
    OpcVarType to;
    std::variant<OpcValue, quint32> expected; // the value, or the error code
};

// 2026-03-01 09:00 UTC, noon in Moscow.
constexpr UtcTicks NineUtc{134168292000000000};

} // namespace

TEST(OpcValueTest, VariantConversions)
{
    // Boolean text accepts 0, 1 and the English words in any case. True becomes -1 in a signed
    // type and overflows an unsigned one. Halves round to even, so 2.5 gives 2 and 3.5 gives 4.
    // Values out of range and NaN give Overflow, while inf and nan as text are a TypeMismatch. An
    // Empty value becomes "" or 0, but Null refuses. A DateTime converts to and from a Double OLE
    // date in local time.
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
        {"infinity as text to Double", OpcValue(QStringLiteral("inf")), OpcVarType::Double,
         OpcResult::TypeMismatch},
        {"not a number as text to Double", OpcValue(QStringLiteral("nan")), OpcVarType::Double,
         OpcResult::TypeMismatch},
        {"integer to string", OpcValue(qint64(-42)), OpcVarType::String,
         OpcValue(QStringLiteral("-42"))},
        {"double to string", OpcValue(1e20), OpcVarType::String, OpcValue(QStringLiteral("1E+20"))},
        {"empty to string", OpcValue(), OpcVarType::String, OpcValue(QStringLiteral(""))},
        {"empty to number", OpcValue(), OpcVarType::UInt16, OpcValue(quint16(0))},
        {"null to string", OpcValue::Null(), OpcVarType::String, OpcResult::TypeMismatch},
        {"NaN to integer", OpcValue(std::nan("")), OpcVarType::Int64, OpcResult::Overflow},
        {"text to UInt32", OpcValue(QStringLiteral("4294967295")), OpcVarType::UInt32,
         OpcValue(quint32(4294967295U))},
        {"negative to UInt32", OpcValue(qint32(-1)), OpcVarType::UInt32, OpcResult::Overflow},
        {"DateTime to string", OpcValue(NineUtc), OpcVarType::String,
         OpcValue(QStringLiteral("2026-03-01T09:00:00.000Z"))},
        {"ISO text to DateTime", OpcValue(QStringLiteral("2026-03-01T12:00:00+03:00")),
         OpcVarType::DateTime, OpcValue(NineUtc)},
        {"other text to DateTime", OpcValue(QStringLiteral("noon")), OpcVarType::DateTime,
         OpcResult::TypeMismatch},
        {"DateTime to Double is its local OLE date", OpcValue(NineUtc), OpcVarType::Double,
         OpcValue(46082.5)},
        {"OLE date to DateTime", OpcValue(46082.5), OpcVarType::DateTime, OpcValue(NineUtc)},
        {"number beyond any date", OpcValue(1e300), OpcVarType::DateTime, OpcResult::Overflow},
    };
    // Dates turn into numbers in local time: fix the zone.
    qputenv("TZ", "Europe/Moscow");
    // tzset makes the C library reread TZ. Without it, the zone set just above may not apply to
    // the local-time conversions.
    tzset();
    for (const Conversion& row : conversions) {
        SCOPED_TRACE(row.name);
        // A value row must convert without throwing and give exactly the target type, as well as
        // an equal value.
        if (const auto* expected = std::get_if<OpcValue>(&row.expected)) {
            const OpcValue converted = ConvertOpcValue(row.from, row.to);
            EXPECT_EQ(converted.Type(), row.to);
            EXPECT_TRUE(converted == *expected);
        } else {
            // An error row must throw. Reaching ADD_FAILURE means the conversion succeeded, and
            // the caught error must carry the row's code.
            try {
                ConvertOpcValue(row.from, row.to);
                ADD_FAILURE() << "converted";
            } catch (const OpcError& error) {
                EXPECT_EQ(error.Code(), std::get<quint32>(row.expected));
            }
        }
    }
}

TEST(OpcValueTest, ItemValuesTravelAsTheirOpcUaTypes)
{
    struct Case {
        const char* name;
        OpcValue value;
        UaVariant variant;
        quint32 dataType;
    };
    // UInt32 travels in an unsigned 64-bit scalar and Int32 in a signed one. A default UtcTicks, a
    // DateTime not yet set, travels as tick count 0.
    const Case cases[] = {
        {"UInt32", OpcValue(quint32(4294967295U)),
         UaVariant::Scalar(UaType::UInt32, quint64(4294967295U)), UaId::UInt32},
        {"DateTime", OpcValue(NineUtc), UaVariant::Scalar(UaType::DateTime, NineUtc.ticks),
         UaId::DateTime},
        {"no DateTime yet", OpcValue(UtcTicks{}), UaVariant::Scalar(UaType::DateTime, qint64(0)),
         UaId::DateTime},
        {"Int32", OpcValue(qint32(-3)), UaVariant::Scalar(UaType::Int32, qint64(-3)), UaId::Int32},
        {"Double", OpcValue(2.5), UaVariant::Scalar(UaType::Double, 2.5), UaId::Double},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row is checked in both directions and against its data type id, so encoding and
        // decoding stay inverse for every type listed.
        EXPECT_EQ(ToUaVariant(row.value), row.variant);
        EXPECT_EQ(FromUaVariant(row.variant), row.value);
        EXPECT_EQ(DataTypeOf(row.value.Type()), row.dataType);
    }
}
