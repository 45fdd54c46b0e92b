#include "DateTime.h"

#include <gtest/gtest.h>

namespace {

struct KnownDate {
    DateTimeParts parts;
    TDateTime value;
};

// Values as the configuration file and the log store them.
const KnownDate KnownDates[] = {
    {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
    {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
    {{2016, 3, 5, 9, 7, 3, 0}, 42434.0 + (9 * 3600 + 7 * 60 + 3) / 86400.0},
    {{2024, 3, 3, 12, 0, 0, 0}, 45354.5},
    {{2024, 2, 29, 23, 59, 59, 999}, 45351.0 + 86399999 / 86400000.0},
    {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
};

TEST(DateTime, EncodesAndDecodesKnownValues)
{
    for (const KnownDate& known : KnownDates) {
        EXPECT_NEAR(EncodeDateTime(known.parts), known.value, 1e-9) << known.value;
        const DateTimeParts decoded = DecodeDateTime(known.value);
        EXPECT_EQ(decoded.year, known.parts.year) << known.value;
        EXPECT_EQ(decoded.month, known.parts.month) << known.value;
        EXPECT_EQ(decoded.day, known.parts.day) << known.value;
        EXPECT_EQ(decoded.hour, known.parts.hour) << known.value;
        EXPECT_EQ(decoded.minute, known.parts.minute) << known.value;
        EXPECT_EQ(decoded.second, known.parts.second) << known.value;
        EXPECT_EQ(decoded.millisecond, known.parts.millisecond) << known.value;
    }
}

TEST(DateTime, RoundingToTheNextDayCarriesOver)
{
    const DateTimeParts parts = DecodeDateTime(45351.0 + 0.9999999999);
    EXPECT_EQ(parts.month, 3);
    EXPECT_EQ(parts.day, 1);
    EXPECT_EQ(parts.hour, 0);
    EXPECT_EQ(parts.millisecond, 0);
}

TEST(DateTime, RejectsDatesThatDoNotExist)
{
    const DateTimeParts invalid[] = {
        {2023, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000},
    };
    for (const DateTimeParts& parts : invalid)
        EXPECT_THROW(EncodeDateTime(parts), std::out_of_range);
}

TEST(DateTime, DayOfWeekStartsOnSunday)
{
    EXPECT_EQ(DayOfWeek(EncodeDateTime({2024, 3, 3})), 1); // a Sunday
    EXPECT_EQ(DayOfWeek(EncodeDateTime({2024, 3, 9})), 7);
}

TEST(DateTime, LocalConversionRoundTrips)
{
    const TDateTime local = EncodeDateTime({2024, 7, 15, 13, 45, 30, 250});
    EXPECT_NEAR(ToLocalDateTime(FromLocalDateTime(local)), local, 1e-9);
}

} // namespace
