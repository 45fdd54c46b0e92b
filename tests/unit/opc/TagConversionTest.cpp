#include "TagConversion.h"

#include "QtPrinters.h"

#include <ctime>
#include <gtest/gtest.h>
#include <optional>

void PrintTo(const OpcValue& value, std::ostream* out)
{
    *out << VarTypeName(value.Type()).toStdString() << ' ' << DescribeValue(value).toStdString();
}

namespace {

struct Conversion {
    OpcValue from;
    OpcVarType to;
    std::optional<OpcValue> expected; // nothing: the conversion fails
};

const QString Text = QStringLiteral("abc");

// 2026-03-01 09:00 UTC, noon in Moscow.
constexpr UtcTicks NineUtc{134168292000000000};

TEST(TagConversion, ConversionTable)
{
    // Dates turn into numbers in local time: fix the zone.
    qputenv("TZ", "Europe/Moscow");
    tzset();
    using S = QString;
    const Conversion table[] = {
        // to Boolean
        {S("1"), OpcVarType::Boolean, true},
        {S("TRUE"), OpcVarType::Boolean, true},
        {S("true"), OpcVarType::Boolean, true},
        {S("0"), OpcVarType::Boolean, false},
        {S("False"), OpcVarType::Boolean, false},
        {S(" False "), OpcVarType::Boolean, false},
        {S("2"), OpcVarType::Boolean, true}, // numeric text as its number, as a client's write
        {S("0.0"), OpcVarType::Boolean, false},
        {S("yes"), OpcVarType::Boolean, std::nullopt},
        {S(""), OpcVarType::Boolean, std::nullopt},
        {quint16{0}, OpcVarType::Boolean, false},
        {qint32{-5}, OpcVarType::Boolean, true},
        {0.5, OpcVarType::Boolean, true},
        {OpcValue(), OpcVarType::Boolean, false},
        // to String
        {true, OpcVarType::String, S("True")},
        {false, OpcVarType::String, S("False")},
        {qint32{-12}, OpcVarType::String, S("-12")},
        {quint8{255}, OpcVarType::String, S("255")},
        {qint64{9007199254740993}, OpcVarType::String, S("9007199254740993")},
        {2.5, OpcVarType::String, S("2.5")},
        {1e20, OpcVarType::String, S("1E+20")},
        {OpcValue(), OpcVarType::String, S("")},
        {S("Путь"), OpcVarType::String, S("Путь")},
        // to UInt16
        {S("65535"), OpcVarType::UInt16, quint16{65535}},
        {S(" 7 "), OpcVarType::UInt16, quint16{7}},
        {S("65536"), OpcVarType::UInt16, std::nullopt},
        {S("-1"), OpcVarType::UInt16, std::nullopt},
        {S("seven"), OpcVarType::UInt16, std::nullopt},
        {qint32{300}, OpcVarType::UInt16, quint16{300}},
        {2.5, OpcVarType::UInt16, quint16{2}}, // half to even
        {3.5, OpcVarType::UInt16, quint16{4}},
        {true, OpcVarType::UInt16, std::nullopt}, // OLE's true is -1
        {false, OpcVarType::UInt16, quint16{0}},
        {OpcValue(), OpcVarType::UInt16, quint16{0}},
        // other numbers
        {true, OpcVarType::Int32, qint32{-1}},
        {S("1e3"), OpcVarType::Int32, qint32{1000}},
        {qint64{1} << 40, OpcVarType::Int32, std::nullopt},
        {S("0.25"), OpcVarType::Double, 0.25},
        {S("inf"), OpcVarType::Double, std::nullopt},
        {quint8{200}, OpcVarType::Int64, qint64{200}},
        // Null stays Null; Empty and Null as targets
        {OpcValue::Null(), OpcVarType::String, OpcValue::Null()},
        {OpcValue::Null(), OpcVarType::Boolean, OpcValue::Null()},
        {S("x"), OpcVarType::Null, OpcValue::Null()},
        {S("x"), OpcVarType::Empty, OpcValue()},
        // UInt32
        {S("4294967295"), OpcVarType::UInt32, quint32{4294967295U}},
        {S("4294967296"), OpcVarType::UInt32, std::nullopt},
        {qint32{-1}, OpcVarType::UInt32, std::nullopt},
        {quint32{7}, OpcVarType::String, S("7")},
        {quint32{7}, OpcVarType::Int32, qint32{7}},
        // DateTime: ISO 8601 text in UTC, the OLE date of the local time as a number
        {NineUtc, OpcVarType::String, S("2026-03-01T09:00:00.000Z")},
        {UtcTicks{}, OpcVarType::String, S("1601-01-01T00:00:00.000Z")},
        {S("2026-03-01T12:00:00+03:00"), OpcVarType::DateTime, NineUtc},
        {S(" 2026-03-01T09:00:00.000Z "), OpcVarType::DateTime, NineUtc},
        {S("2026-03-01T12:00:00"), OpcVarType::DateTime, NineUtc}, // local time
        {S("yesterday"), OpcVarType::DateTime, std::nullopt},
        {NineUtc, OpcVarType::Double, 46082.5},
        {46082.5, OpcVarType::DateTime, NineUtc},
        {S("46082.5"), OpcVarType::DateTime, std::nullopt},
        {1e300, OpcVarType::DateTime, std::nullopt},
        // a type code the tags never use
        {S("x"), static_cast<OpcVarType>(9), std::nullopt},
    };
    for (const Conversion& row : table) {
        SCOPED_TRACE(::testing::PrintToString(row.from) + " -> " +
                     VarTypeName(row.to).toStdString());
        if (!row.expected) {
            EXPECT_THROW(ConvertTagValue(row.from, row.to), VariantConversionError);
            continue;
        }
        const OpcValue converted = ConvertTagValue(row.from, row.to);
        EXPECT_EQ(converted.Type(), row.expected->Type());
        EXPECT_EQ(converted, *row.expected);
    }
}

TEST(TagConversion, HelpersFailOnNullAndNameTheValueAndTypes)
{
    EXPECT_THROW(TagText(OpcValue::Null()), VariantConversionError);
    EXPECT_THROW(TagBoolean(OpcValue::Null()), VariantConversionError);
    try {
        TagBoolean(Text);
        FAIL() << "no error";
    } catch (const VariantConversionError& error) {
        EXPECT_STREQ(error.what(),
                     "Could not convert variant of type (String) \"abc\" into type (Boolean)");
    }
}

} // namespace
