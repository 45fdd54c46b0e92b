#include "TagValue.h"

#include "QtPrinters.h"

#include <ctime>
#include <gtest/gtest.h>
#include <optional>

void PrintTo(const TagValue& value, std::ostream* out)
{
    *out << VarTypeName(value.Type()).toStdString() << ' ' << value.Describe().toStdString();
}

namespace {

struct Conversion {
    TagValue from;
    VarType to;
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
        {S("1"), VarType::Boolean, true},
        {S("TRUE"), VarType::Boolean, true},
        {S("true"), VarType::Boolean, true},
        {S("0"), VarType::Boolean, false},
        {S("False"), VarType::Boolean, false},
        {S(" False "), VarType::Boolean, false},
        {S("2"), VarType::Boolean, true}, // numeric text as its number, as a client's write
        {S("0.0"), VarType::Boolean, false},
        {S("yes"), VarType::Boolean, std::nullopt},
        {S(""), VarType::Boolean, std::nullopt},
        {std::uint16_t{0}, VarType::Boolean, false},
        {std::int32_t{-5}, VarType::Boolean, true},
        {0.5, VarType::Boolean, true},
        {TagValue(), VarType::Boolean, false},
        // to String
        {true, VarType::String, S("True")},
        {false, VarType::String, S("False")},
        {std::int32_t{-12}, VarType::String, S("-12")},
        {std::uint8_t{255}, VarType::String, S("255")},
        {std::int64_t{9007199254740993}, VarType::String, S("9007199254740993")},
        {2.5, VarType::String, S("2.5")},
        {TagValue(), VarType::String, S("")},
        {S("Путь"), VarType::String, S("Путь")},
        // to UInt16
        {S("65535"), VarType::UInt16, std::uint16_t{65535}},
        {S(" 7 "), VarType::UInt16, std::uint16_t{7}},
        {S("65536"), VarType::UInt16, std::nullopt},
        {S("-1"), VarType::UInt16, std::nullopt},
        {S("seven"), VarType::UInt16, std::nullopt},
        {std::int32_t{300}, VarType::UInt16, std::uint16_t{300}},
        {2.5, VarType::UInt16, std::uint16_t{2}}, // half to even
        {3.5, VarType::UInt16, std::uint16_t{4}},
        {true, VarType::UInt16, std::nullopt}, // OLE's true is -1
        {false, VarType::UInt16, std::uint16_t{0}},
        {TagValue(), VarType::UInt16, std::uint16_t{0}},
        // other numbers
        {true, VarType::Int32, std::int32_t{-1}},
        {S("1e3"), VarType::Int32, std::int32_t{1000}},
        {std::int64_t{1} << 40, VarType::Int32, std::nullopt},
        {S("0.25"), VarType::Double, 0.25},
        {std::uint8_t{200}, VarType::Int64, std::int64_t{200}},
        // Null stays Null; Empty and Null as targets
        {TagValue::Null(), VarType::String, TagValue::Null()},
        {TagValue::Null(), VarType::Boolean, TagValue::Null()},
        {S("x"), VarType::Null, TagValue::Null()},
        {S("x"), VarType::Empty, TagValue()},
        // UInt32
        {S("4294967295"), VarType::UInt32, std::uint32_t{4294967295U}},
        {S("4294967296"), VarType::UInt32, std::nullopt},
        {std::int32_t{-1}, VarType::UInt32, std::nullopt},
        {std::uint32_t{7}, VarType::String, S("7")},
        {std::uint32_t{7}, VarType::Int32, std::int32_t{7}},
        // DateTime: ISO 8601 text in UTC, the OLE date of the local time as a number
        {NineUtc, VarType::String, S("2026-03-01T09:00:00.000Z")},
        {UtcTicks{}, VarType::String, S("1601-01-01T00:00:00.000Z")},
        {S("2026-03-01T12:00:00+03:00"), VarType::DateTime, NineUtc},
        {S(" 2026-03-01T09:00:00.000Z "), VarType::DateTime, NineUtc},
        {S("2026-03-01T12:00:00"), VarType::DateTime, NineUtc}, // local time
        {S("yesterday"), VarType::DateTime, std::nullopt},
        {NineUtc, VarType::Double, 46082.5},
        {46082.5, VarType::DateTime, NineUtc},
        {S("46082.5"), VarType::DateTime, std::nullopt},
        {1e300, VarType::DateTime, std::nullopt},
        // a type code the tags never use
        {S("x"), static_cast<VarType>(9), std::nullopt},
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

} // namespace
