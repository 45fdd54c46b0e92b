/*
 * Checks FormatLogLine against a table of cases. Each case's date and time parts become a record
 * time and are paired with a text, and the formatted line must equal the expected one exactly. The
 * table fixes the stamp as day.month.year, then the time, then a fraction printed as the number
 * given (5, 50 and 500 give .5, .50 and .500), then " - " and the text. It also shows control
 * characters written as escapes.
 */
#include "LogRecord.h"
#include "LogTestFolder.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    DateTimeParts time;
    QString text;
    QString line;
};

class FormatLogLineTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatLogLineTest, StampsTheTextWithLocalDateAndTime)
{
    const FormatCase& example = GetParam();
    // The parts go through the encode and local-time conversion, so the expected stamp repeats
    // them as given.
    const TLogRecord record{FromLocalDateTime(EncodeDateTime(example.time)), example.text};
    EXPECT_EQ(FormatLogLine(record), example.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FormatLogLineTest,
    testing::Values(
        FormatCase{{2024, 3, 3, 9, 5, 7, 5}, "abc", "03.03.2024 09:05:07.5 - abc"},
        FormatCase{{2024, 3, 3, 9, 5, 7, 50}, "abc", "03.03.2024 09:05:07.50 - abc"},
        FormatCase{{2024, 3, 3, 9, 5, 7, 500}, "abc", "03.03.2024 09:05:07.500 - abc"},
        FormatCase{{2024, 3, 3, 9, 5, 7, 0}, "abc", "03.03.2024 09:05:07.0 - abc"},
        FormatCase{{2024, 12, 31, 23, 59, 59, 999}, "abc", "31.12.2024 23:59:59.999 - abc"},
        FormatCase{{2024, 3, 3, 9, 5, 7, 50}, "", "03.03.2024 09:05:07.50 - "},
        // Control characters are escaped: no value can forge a line of its own.
        FormatCase{{2024, 3, 3, 9, 5, 7, 50},
                   "value\r\n03.03.2024 09:05:08.0 - forged",
                   "03.03.2024 09:05:07.50 - value\\r\\n03.03.2024 09:05:08.0 - forged"},
        FormatCase{{2024, 3, 3, 9, 5, 7, 50},
                   QStringLiteral("a\tb\x01"
                                  "c\x7F\u0085d\u2028e\\n"),
                   QStringLiteral("03.03.2024 09:05:07.50 - a\\tb\\x01c\\x7F\\x85d\\u2028e\\n")},
        FormatCase{
            {2024, 3, 3, 9, 5, 7, 50}, "Запуск: 50%", "03.03.2024 09:05:07.50 - Запуск: 50%"}));

} // namespace
