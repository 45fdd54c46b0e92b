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
        FormatCase{
            {2024, 3, 3, 9, 5, 7, 50}, "first\nsecond", "03.03.2024 09:05:07.50 - first\nsecond"},
        FormatCase{
            {2024, 3, 3, 9, 5, 7, 50}, "Запуск: 50%", "03.03.2024 09:05:07.50 - Запуск: 50%"}));

} // namespace
