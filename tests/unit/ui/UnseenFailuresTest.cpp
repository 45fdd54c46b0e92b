#include "UnseenFailures.h"

#include <gtest/gtest.h>

namespace {

TEST(UnseenFailuresTest, TheSummaryCountsAllAndListsTheNewest)
{
    UnseenFailures failures;
    EXPECT_EQ(failures.Summary(), QString());
    for (int i = 1; i <= UnseenFailures::ListedAtMost + 2; ++i)
        failures.Add(QStringLiteral("Задача %1").arg(i), QStringLiteral("ошибка, код %1").arg(i));
    EXPECT_EQ(failures.Count(), 7);
    EXPECT_EQ(failures.Summary(), QStringLiteral("Неудачных запусков с последнего просмотра: 7\n"
                                                 "Задача 7: ошибка, код 7\n"
                                                 "Задача 6: ошибка, код 6\n"
                                                 "Задача 5: ошибка, код 5\n"
                                                 "Задача 4: ошибка, код 4\n"
                                                 "Задача 3: ошибка, код 3\n"
                                                 "и ещё 2"));
    failures.Clear();
    EXPECT_TRUE(failures.IsEmpty());
    EXPECT_EQ(failures.Summary(), QString());
}

} // namespace
