#include "DateTimeFormat.h"

#include "TextsTestSupport.h"
#include "TfrxResources.h"

#include <gtest/gtest.h>

namespace {

class DateTimeFormatTest : public ::testing::Test {
protected:
    const FormatSettings russian = RegionalFormats(TfrxResources());
    // 5 March 2016 was a Saturday.
    const TDateTime moment = EncodeDateTime({2016, 3, 5, 9, 7, 3, 45});
};

TEST_F(DateTimeFormatTest, Patterns)
{
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"dd.MM.yyyy", "05.03.2016"},
        {"d/M/yy", "5.3.16"},
        {"h:mm:ss", "9:07:03"},
        {"hh:m:s", "09:7:3"},
        {"zzz z", "045 45"},
        {"d MMMM yyyy 'г.'", "5 Март 2016 г."},
        {"dd MMM", "05 мар"},
        {"ddd, dddd", "Сб, суббота"},
        {"'dd/MM' \"hh:mm\" yyyy", "dd/MM hh:mm 2016"},
        {"yyyy 'open quote", "2016 open quote"},
        {"ddddd", "суббота5"},
        {"x-y: Q", "x-16: Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), moment, russian),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(DateTimeFormatTest, SeparatorsComeFromTheSettings)
{
    FormatSettings settings = russian;
    settings.dateSeparator = '-';
    settings.timeSeparator = '.';
    EXPECT_EQ(FormatDateTime("dd/MM h:mm", moment, settings), "05-03 9.07");
    EXPECT_EQ(FormatDateTime("dd.MM", moment, settings), "05.03");
}

TEST_F(DateTimeFormatTest, TheGeneralFormatDropsTheTimeOnlyAtMidnight)
{
    const struct {
        DateTimeParts parts;
        const char* expected;
    } cases[] = {
        {{2016, 3, 5, 9, 7, 3}, "05.03.2016 9:07:03"},
        {{2016, 3, 5, 0, 0, 0}, "05.03.2016"},
        {{2016, 3, 5, 0, 0, 0, 500}, "05.03.2016"},
        {{2016, 3, 5, 0, 0, 1}, "05.03.2016 0:00:01"},
        {{2016, 12, 31, 23, 59, 59}, "31.12.2016 23:59:59"},
        {{1899, 12, 30}, "30.12.1899"},
    };
    for (const auto& c : cases) {
        const TDateTime value = EncodeDateTime(c.parts);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DateTimeToStr(value, russian), c.expected);
        EXPECT_EQ(FormatDateTime("", value, russian), c.expected);
    }
}

TEST_F(DateTimeFormatTest, ShortDateAndLongTime)
{
    EXPECT_EQ(DateToStr(moment, russian), "05.03.2016");
    EXPECT_EQ(TimeToStr(moment, russian), "9:07:03");
}

} // namespace
