#include "OpcTagValue.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(OpcTagValue, ValuesCrossBothWaysUnchanged)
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
        const OpcValue opc = ToOpcValue(row.tag);
        EXPECT_EQ(opc.Type(), row.opc.Type());
        EXPECT_EQ(opc, row.opc);
        const TagValue back = ToTagValue(row.opc);
        EXPECT_EQ(back.Type(), row.tag.Type());
        EXPECT_TRUE(back == row.tag) << back.Describe().toStdString();
    }
}

} // namespace
