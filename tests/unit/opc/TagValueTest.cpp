#include "TagValue.h"

#include "QtPrinters.h"

#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

void PrintTo(const TagValue& value, std::ostream* out)
{
    *out << VarTypeName(value.Type()).toStdString() << ' ' << value.Describe().toStdString();
}

namespace {

struct Conversion {
    TagValue from;
    OpcVarType to;
    std::optional<TagValue> expected; // nothing: the conversion fails
};

const QString Text = QStringLiteral("abc");

// 2026-03-01 09:00 UTC, noon in Moscow.
constexpr UtcTicks NineUtc{134168292000000000};

TEST(TagValue, ConversionTable)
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
        {std::uint16_t{0}, OpcVarType::Boolean, false},
        {std::int32_t{-5}, OpcVarType::Boolean, true},
        {0.5, OpcVarType::Boolean, true},
        {TagValue(), OpcVarType::Boolean, false},
        // to String
        {true, OpcVarType::String, S("True")},
        {false, OpcVarType::String, S("False")},
        {std::int32_t{-12}, OpcVarType::String, S("-12")},
        {std::uint8_t{255}, OpcVarType::String, S("255")},
        {std::int64_t{9007199254740993}, OpcVarType::String, S("9007199254740993")},
        {2.5, OpcVarType::String, S("2.5")},
        {1e20, OpcVarType::String, S("1E+20")},
        {TagValue(), OpcVarType::String, S("")},
        {S("Путь"), OpcVarType::String, S("Путь")},
        // to UInt16
        {S("65535"), OpcVarType::UInt16, std::uint16_t{65535}},
        {S(" 7 "), OpcVarType::UInt16, std::uint16_t{7}},
        {S("65536"), OpcVarType::UInt16, std::nullopt},
        {S("-1"), OpcVarType::UInt16, std::nullopt},
        {S("seven"), OpcVarType::UInt16, std::nullopt},
        {std::int32_t{300}, OpcVarType::UInt16, std::uint16_t{300}},
        {2.5, OpcVarType::UInt16, std::uint16_t{2}}, // half to even
        {3.5, OpcVarType::UInt16, std::uint16_t{4}},
        {true, OpcVarType::UInt16, std::nullopt}, // OLE's true is -1
        {false, OpcVarType::UInt16, std::uint16_t{0}},
        {TagValue(), OpcVarType::UInt16, std::uint16_t{0}},
        // other numbers
        {true, OpcVarType::Int32, std::int32_t{-1}},
        {S("1e3"), OpcVarType::Int32, std::int32_t{1000}},
        {std::int64_t{1} << 40, OpcVarType::Int32, std::nullopt},
        {S("0.25"), OpcVarType::Double, 0.25},
        {S("inf"), OpcVarType::Double, std::nullopt},
        {std::uint8_t{200}, OpcVarType::Int64, std::int64_t{200}},
        // Null stays Null; Empty and Null as targets
        {TagValue::Null(), OpcVarType::String, TagValue::Null()},
        {TagValue::Null(), OpcVarType::Boolean, TagValue::Null()},
        {S("x"), OpcVarType::Null, TagValue::Null()},
        {S("x"), OpcVarType::Empty, TagValue()},
        // UInt32
        {S("4294967295"), OpcVarType::UInt32, std::uint32_t{4294967295U}},
        {S("4294967296"), OpcVarType::UInt32, std::nullopt},
        {std::int32_t{-1}, OpcVarType::UInt32, std::nullopt},
        {std::uint32_t{7}, OpcVarType::String, S("7")},
        {std::uint32_t{7}, OpcVarType::Int32, std::int32_t{7}},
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
            EXPECT_THROW(row.from.ConvertTo(row.to), VariantConversionError);
            continue;
        }
        const TagValue converted = row.from.ConvertTo(row.to);
        EXPECT_EQ(converted.Type(), row.expected->Type());
        EXPECT_TRUE(converted == *row.expected) << ::testing::PrintToString(converted);
    }
}

TEST(TagValue, HelpersFailOnNullAndNameTheValueAndTypes)
{
    EXPECT_THROW(TagValue::Null().ToString(), VariantConversionError);
    EXPECT_THROW(TagValue::Null().ToBoolean(), VariantConversionError);
    try {
        TagValue(Text).ToBoolean();
        FAIL() << "no error";
    } catch (const VariantConversionError& error) {
        EXPECT_STREQ(error.what(),
                     "Could not convert variant of type (String) \"abc\" into type (Boolean)");
    }
}

TEST(TagValue, ComparisonDetectsChanges)
{
    struct Row {
        TagValue a;
        TagValue b;
        bool equal;
    };
    const Row rows[] = {
        {QString(QStringLiteral("a")), QString(QStringLiteral("a")), true},
        {QString(QStringLiteral("a")), QString(QStringLiteral("A")), false},
        {true, false, false},
        {true, std::int32_t{-1}, true},
        {std::uint8_t{0}, false, true},
        {std::uint16_t{5}, 5.0, true},
        {std::uint16_t{5}, QString(QStringLiteral("5")), true},
        {std::uint16_t{5}, QString(QStringLiteral("05")), false},
        {TagValue(), TagValue(), true},
        {TagValue::Null(), TagValue::Null(), true},
        {TagValue::Null(), QString(), false},
        {TagValue(), QString(), false},
        {TagValue(), std::uint8_t{0}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.a == row.b, row.equal)
            << ::testing::PrintToString(row.a) << " vs " << ::testing::PrintToString(row.b);
        EXPECT_EQ(row.b == row.a, row.equal);
    }
}

TEST(TagValue, ValuesKeepTheirItemTypeAndContent)
{
    struct Case {
        const char* name;
        TagValue tag;
        OpcValue opc;
    };
    const Case cases[] = {
        {"empty", TagValue(), OpcValue()},
        {"null", TagValue::Null(), OpcValue::Null()},
        {"true", true, OpcValue(true)},
        {"false", false, OpcValue(false)},
        {"string", QStringLiteral("Отчет 1"), OpcValue(QStringLiteral("Отчет 1"))},
        {"byte", std::uint8_t{255}, OpcValue(quint8(255))},
        {"word", std::uint16_t{65535}, OpcValue(quint16(65535))},
        {"integer", std::int32_t{-2147483647 - 1}, OpcValue(qint32(-2147483647 - 1))},
        {"int64", std::numeric_limits<std::int64_t>::max(),
         OpcValue(std::numeric_limits<qint64>::max())},
        {"double", 2.5, OpcValue(2.5)},
        // More digits than the variant's text form keeps: a run's duration.
        {"double of 17 digits", 0.1 + 0.2, OpcValue(0.1 + 0.2)},
        {"third", 1.0 / 3.0, OpcValue(1.0 / 3.0)},
        {"long word", std::uint32_t{4294967295U}, OpcValue(quint32(4294967295U))},
        {"date", UtcTicks{134168292000000000}, OpcValue(UtcTicks{134168292000000000})},
        {"no date", UtcTicks{}, OpcValue(UtcTicks{})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const OpcValue& opc = row.tag.ItemValue();
        EXPECT_EQ(opc.Type(), row.opc.Type());
        EXPECT_EQ(opc, row.opc);
        const TagValue back(row.opc);
        EXPECT_EQ(back.Type(), row.tag.Type());
        EXPECT_TRUE(back == row.tag) << back.Describe().toStdString();
    }
}

} // namespace
