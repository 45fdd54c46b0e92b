#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaErrors.h"
#include "UaStatusCodes.h"

#include <gtest/gtest.h>

namespace {

QByteArray Encode(const UaVariant& value)
{
    QByteArray out;
    UaBinaryEncoder(out).WriteVariant(value);
    return out;
}

UaVariant Decode(const QByteArray& bytes, UaDecodingLimits limits = {})
{
    UaBinaryDecoder decoder(bytes, limits);
    UaVariant value = decoder.ReadVariant();
    EXPECT_EQ(decoder.Remaining(), 0);
    return value;
}

quint32 DecodingStatus(const QByteArray& bytes, UaDecodingLimits limits = {})
{
    try {
        Decode(bytes, limits);
    } catch (const UaProtocolError& error) {
        return error.Status();
    }
    return UaStatus::Good;
}

struct RoundTrip {
    const char* name;
    UaVariant value;
    const char* hex; // the expected encoding; empty: only the round trip is checked
};

std::vector<RoundTrip> RoundTrips()
{
    auto scalar = [](UaType type, UaScalar value) {
        return UaVariant::Scalar(type, value);
    };
    auto nested = std::make_shared<const UaVariant>(scalar(UaType::Int32, qint64(-2)));
    UaDataValue dataValue;
    dataValue.value = scalar(UaType::Boolean, true);
    dataValue.status = 0x80340000;
    dataValue.sourceTimestamp = 1;
    dataValue.serverPicoseconds = 7;
    UaDiagnosticInfo inner;
    inner.additionalInfo = QStringLiteral("x");
    UaDiagnosticInfo diagnostic;
    diagnostic.symbolicId = 3;
    diagnostic.innerDiagnosticInfo = std::make_shared<const UaDiagnosticInfo>(inner);
    UaVariant matrix = UaVariant::Array(
        UaType::Byte, {quint64(1), quint64(2), quint64(3), quint64(4), quint64(5), quint64(6)});
    matrix.dimensions = {2, 3};
    return {
        {"null", UaVariant(), "00"},
        {"boolean", scalar(UaType::Boolean, true), "0101"},
        {"sbyte", scalar(UaType::SByte, qint64(-1)), "02ff"},
        {"uint16", scalar(UaType::UInt16, quint64(0x1234)), "053412"},
        {"int32", scalar(UaType::Int32, qint64(-2)), "06feffffff"},
        {"uint64", scalar(UaType::UInt64, quint64(0x0102030405060708)), "090807060504030201"},
        {"float", scalar(UaType::Float, 1.5), "0a0000c03f"},
        {"double", scalar(UaType::Double, -0.5), "0b000000000000e0bf"},
        {"string utf-8 byte length", scalar(UaType::String, QStringLiteral("Ж")), "0c02000000d096"},
        {"null string", scalar(UaType::String, QString()), "0cffffffff"},
        {"empty string", scalar(UaType::String, QStringLiteral("")), "0c00000000"},
        {"datetime", scalar(UaType::DateTime, qint64(0x01D0000000000000)), "0d000000000000d001"},
        {"guid",
         scalar(UaType::Guid,
                QUuid(0x72962B91, 0xFA75, 0x4AE6, 0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF, 0x63)),
         "0e912b967275fae64a8d28b404dc7daf63"},
        {"null byte string", scalar(UaType::ByteString, QByteArray()), "0fffffffff"},
        {"two-byte node id", scalar(UaType::NodeId, UaNodeId::Numeric(85)), "110055"},
        {"four-byte node id", scalar(UaType::NodeId, UaNodeId::Numeric(2253, 1)), "110101cd08"},
        {"numeric node id", scalar(UaType::NodeId, UaNodeId::Numeric(0x10000, 300)),
         "11022c0100000100"},
        {"string node id", scalar(UaType::NodeId, UaNodeId::Text(QStringLiteral("Я.x"), 1)),
         "110301000400000"
         "0d0af2e78"},
        {"guid node id",
         scalar(UaType::NodeId, UaNodeId{2, QUuid(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)}),
         "110402000100000002000300040506070809"
         "0a0b"},
        {"opaque node id", scalar(UaType::NodeId, UaNodeId{0, QByteArray("\x01\x02", 2)}),
         "1105000002000000"
         "0102"},
        {"expanded node id with uri and server",
         scalar(UaType::ExpandedNodeId,
                UaExpandedNodeId{UaNodeId::Numeric(5), QStringLiteral("u"), 2}),
         "12c00501000000750200"
         "0000"},
        {"status code", scalar(UaType::StatusCode, quint64(0x80340000)), "1300003480"},
        {"qualified name", scalar(UaType::QualifiedName, UaQualifiedName{1, QStringLiteral("A")}),
         "14010001000000"
         "41"},
        {"localized text with text only",
         scalar(UaType::LocalizedText, UaLocalizedText{QString(), QStringLiteral("B")}),
         "15020100000042"},
        {"extension object",
         scalar(UaType::ExtensionObject,
                UaExtensionObject{UaNodeId::Numeric(321), UaExtensionObject::Encoding::Binary,
                                  QByteArray("\xff", 1)}),
         "16010041010101000000ff"},
        {"data value", scalar(UaType::DataValue, std::make_shared<const UaDataValue>(dataValue)),
         ""},
        {"diagnostic info",
         scalar(UaType::DiagnosticInfo, std::make_shared<const UaDiagnosticInfo>(diagnostic)), ""},
        {"array of variants", UaVariant::Array(UaType::Variant, {nested, nested}), ""},
        {"array of one", UaVariant::Array(UaType::Int32, {qint64(5)}), "860100000005000000"},
        {"empty array", UaVariant::Array(UaType::Int32, {}), "8600000000"},
        {"string array", UaVariant::StringArray({QStringLiteral("a"), QString()}),
         "8c020000000100000061ffffffff"},
        {"matrix", matrix, "c306000000010203040506020000000200000003000000"},
    };
}

} // namespace

TEST(UaEncodingTest, BuiltInTypesRoundTrip)
{
    for (const RoundTrip& row : RoundTrips()) {
        SCOPED_TRACE(row.name);
        const QByteArray encoded = Encode(row.value);
        if (*row.hex) {
            EXPECT_EQ(encoded.toHex(), QByteArray(row.hex));
        }
        EXPECT_TRUE(Decode(encoded) == row.value);
    }
}

TEST(UaEncodingTest, AVariantsElementsKeepTheirOrderWhereverTheyAreHeld)
{
    // The first element is held in place until a second one comes; room
    // reserved for several puts all of them on the heap.
    for (const size_t reserved : {size_t(0), size_t(1), size_t(4)}) {
        SCOPED_TRACE(reserved);
        UaScalarList list;
        list.reserve(reserved);
        std::vector<UaScalar> expected;
        for (qint64 i = 1; i <= 4; ++i) {
            const UaScalarList before = list;
            list.push_back(QString::number(i));
            expected.emplace_back(QString::number(i));
            ASSERT_EQ(list.size(), expected.size());
            EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin()));
            EXPECT_EQ(before.size(), expected.size() - 1) << "a copy is its own";
        }
        EXPECT_EQ(list.front(), UaScalar(QStringLiteral("1")));
        EXPECT_EQ(list[3], UaScalar(QStringLiteral("4")));
    }
}

TEST(UaEncodingTest, EveryTruncationIsADecodingErrorNeverACrash)
{
    for (const RoundTrip& row : RoundTrips()) {
        const QByteArray encoded = Encode(row.value);
        for (qsizetype length = 0; length < encoded.size(); ++length) {
            SCOPED_TRACE(std::string(row.name) + " cut at " + std::to_string(length));
            EXPECT_NE(DecodingStatus(encoded.left(length)), UaStatus::Good);
        }
    }
}

TEST(UaEncodingTest, LengthsAndNestingAreBoundedBeforeAllocation)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 status;
    };
    QByteArray deep;
    for (int i = 0; i < 40; ++i)
        deep += QByteArray::fromHex("9801000000"); // an array of one variant, nested
    deep += QByteArray::fromHex("00");
    const Case cases[] = {
        {"array longer than the message", QByteArray::fromHex("86ffffff7f"),
         UaStatus::BadEncodingLimitsExceeded},
        {"array that the remaining bytes cannot hold", QByteArray::fromHex("8610000000000000"),
         UaStatus::BadDecodingError},
        {"string beyond the limit", QByteArray::fromHex("0c00001000"),
         UaStatus::BadEncodingLimitsExceeded},
        {"string longer than the message", QByteArray::fromHex("0c0a00000041"),
         UaStatus::BadDecodingError},
        {"variants nested too deeply", deep, UaStatus::BadEncodingLimitsExceeded},
        {"dimensions whose product overflows",
         QByteArray::fromHex("c30100000001030000"
                             "00ffffff7fffffff7fffffff7f"),
         UaStatus::BadDecodingError},
        {"unknown built-in type", QByteArray::fromHex("1a"), UaStatus::BadDecodingError},
        {"unknown node id encoding", QByteArray::fromHex("1106"), UaStatus::BadDecodingError},
        {"dimensions that do not match",
         QByteArray::fromHex("c3020000000102010000000300000"
                             "0"),
         UaStatus::BadDecodingError},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodingStatus(row.bytes, UaDecodingLimits{32, 1000, 65536}), row.status);
    }
}

TEST(UaEncodingTest, DateTimeCountsHundredNanosecondsSince1601)
{
    const SystemTimePoint unixEpoch;
    EXPECT_EQ(ToUaDateTime(unixEpoch), 116444736000000000LL);
    const SystemTimePoint later = unixEpoch + std::chrono::milliseconds(1500);
    EXPECT_EQ(ToUaDateTime(later), 116444736000000000LL + 15000000);
}
