/*
 * Checks that StrToDate, StrToTime and StrToDateTime read text in the order and separators of a
 * FormatSettings, and refuse anything else with a DateTimeConvertError that quotes the text. Dates
 * take a missing year, and the century of a two-digit year, from the injected FakeClock. So each
 * expectation depends on the fixture's fixed local time. The table-driven tests use SCOPED_TRACE
 * so that a failure names its input.
 */
#include "DateTimeParse.h"

#include "FakeClock.h"
#include "TextsTestSupport.h"
#include "TfrxResources.h"

#include <gtest/gtest.h>

namespace {

class DateTimeParseTest : public ::testing::Test {
protected:
    // The clock stands at 2024-06-01 12:00, so "05.03" takes the year 2024 and "5.3.16" falls in
    // the 2000s.
    DateTimeParseTest() { clock.SetLocal({2024, 6, 1, 12}); }

    FakeClock clock;
    // These are the defaults from an empty table: day.month.year with '.' between the parts and no
    // sliding window.
    const FormatSettings russian = RegionalFormats(TfrxResources());
};

TEST_F(DateTimeParseTest, Dates)
{
    const struct {
        const char* text;
        DateTimeParts expected;
    } cases[] = {
        {"05.03.2016", {2016, 3, 5}}, {"5.3.2016", {2016, 3, 5}}, {" 05.03.2016 ", {2016, 3, 5}},
        {"5.3.16", {2016, 3, 5}},     {"5.3.99", {2099, 3, 5}},   {"5.3.6", {2006, 3, 5}},
        {"5.3.0016", {16, 3, 5}},     {"05.03", {2024, 3, 5}},    {"29.02.2016", {2016, 2, 29}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDate(c.text, clock, russian), EncodeDateTime(c.expected));
    }
}

TEST_F(DateTimeParseTest, TwoDigitYearsFallInTheCenturyOfTheClock)
{
    // One second before 2000 the century is 1900. Advancing the clock to 2000-01-01 00:00:00 moves
    // the same text into 2016.
    clock.SetLocal({1999, 12, 31, 23, 59, 59});
    EXPECT_EQ(StrToDate("5.3.16", clock, russian), EncodeDateTime({1916, 3, 5}));
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(StrToDate("5.3.16", clock, russian), EncodeDateTime({2016, 3, 5}));
}

TEST_F(DateTimeParseTest, ASlidingWindowPlacesTwoDigitYearsAroundNow)
{
    FormatSettings settings = russian;
    settings.twoDigitYearCenturyWindow = 50; // years from 1974 to 2073
    EXPECT_EQ(StrToDate("1.1.74", clock, settings), EncodeDateTime({1974, 1, 1}));
    EXPECT_EQ(StrToDate("1.1.73", clock, settings), EncodeDateTime({2073, 1, 1}));
}

TEST_F(DateTimeParseTest, TheOrderAndSeparatorComeFromTheSettings)
{
    FormatSettings settings = russian;
    settings.shortDateFormat = "yyyy/MM/dd";
    settings.dateSeparator = '-';
    EXPECT_EQ(StrToDate("2016-03-05", clock, settings), EncodeDateTime({2016, 3, 5}));
    // With only two parts the year is the part left out, so "03-05" is month 3, day 5, and the
    // year comes from the clock.
    EXPECT_EQ(StrToDate("03-05", clock, settings), EncodeDateTime({2024, 3, 5}));
    // The dots no longer match the '-' separator, so the text is refused rather than read in the
    // old order.
    EXPECT_THROW(StrToDate("05.03.2016", clock, settings), DateTimeConvertError);
}

TEST_F(DateTimeParseTest, Times)
{
    const struct {
        const char* text;
        DateTimeParts expected;
    } cases[] = {
        {"9:07", {1899, 12, 30, 9, 7}},
        {"09:07:03", {1899, 12, 30, 9, 7, 3}},
        {"9:7:3.25", {1899, 12, 30, 9, 7, 3, 25}},
        {"23:59:59.999", {1899, 12, 30, 23, 59, 59, 999}},
        {"0:00", {1899, 12, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToTime(c.text, russian), EncodeDateTime(c.expected));
    }
}

TEST_F(DateTimeParseTest, DatesWithTimes)
{
    EXPECT_EQ(StrToDateTime("05.03.2016 9:07:03", clock, russian),
              EncodeDateTime({2016, 3, 5, 9, 7, 3}));
    EXPECT_EQ(StrToDateTime("05.03.2016", clock, russian), EncodeDateTime({2016, 3, 5}));
    // Any run of spaces may separate the date from the time.
    EXPECT_EQ(StrToDateTime("5.3.16   23:00", clock, russian), EncodeDateTime({2016, 3, 5, 23}));
}

TEST_F(DateTimeParseTest, BadTextIsAConversionErrorThatQuotesIt)
{
    const struct {
        // StrToDate and StrToDateTime share this signature, so one table covers both. Their
        // messages differ only in the word at the end.
        TDateTime (*parse)(const QString&, const Clock&, const FormatSettings&);
        const char* text;
        const char* message;
    } cases[] = {
        {StrToDate, "", "'' is not a valid date"},
        {StrToDate, "abc", "'abc' is not a valid date"},
        {StrToDate, "32.01.2016", "'32.01.2016' is not a valid date"},
        {StrToDate, "29.02.2015", "'29.02.2015' is not a valid date"},
        {StrToDate, "05.13.2016", "'05.13.2016' is not a valid date"},
        {StrToDate, "05/03/2016", "'05/03/2016' is not a valid date"},
        {StrToDate, "05.03.2016.1", "'05.03.2016.1' is not a valid date"},
        {StrToDate, "5.3.16x", "'5.3.16x' is not a valid date"},
        {StrToDate, "5..16", "'5..16' is not a valid date"},
        {StrToDate, "005.3.16", "'005.3.16' is not a valid date"},
        {StrToDate, "5.3.20160", "'5.3.20160' is not a valid date"},
        {StrToDate, "0.3.16", "'0.3.16' is not a valid date"},
        {StrToDateTime, "05.03.2016 x", "'05.03.2016 x' is not a valid date and time"},
        {StrToDateTime, "9:07", "'9:07' is not a valid date and time"},
        {StrToDateTime, "05.03.2016 24:00", "'05.03.2016 24:00' is not a valid date and time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.parse(c.text, clock, russian);
            // Reached only when the parser returned instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const DateTimeConvertError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// The time-only messages end in "is not a valid time". A fraction longer than three digits is
// refused, and so is a trailing point or any separator other than ':'.
TEST_F(DateTimeParseTest, BadTimes)
{
    for (const char* text : {"", "9", "24:00", "9:60", "9:07:60", "9:07:03.1234", "9-07",
                             "9:07:03:01", "-1:00", "9:07:03.", "9.07"}) {
        SCOPED_TRACE(text);
        try {
            StrToTime(text, russian);
            ADD_FAILURE() << "accepted";
        } catch (const DateTimeConvertError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid time");
        }
    }
}

} // namespace
