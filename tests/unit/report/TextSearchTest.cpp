#include "TextSearch.h"

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

namespace {

TPreparedReport Pages()
{
    return TPreparedReport{
        QStringLiteral("search"),
        {Page({Text(0, 0, 1, 1, QStringLiteral("Alpha beta")),
               Text(0, 0, 1, 1, QStringLiteral("gamma"))}),
         Page({Line(0, 0, 1, 1), Text(0, 0, 1, 1, QStringLiteral("BETA Бета beta"))}),
         Page({Text(0, 0, 1, 1, QStringLiteral("aaa"))})}};
}

// Every match, each search starting where the one before left off.
QList<TTextPosition> AllMatches(const QString& text, Qt::CaseSensitivity sensitivity,
                                TTextPosition from = {})
{
    QList<TTextPosition> found;
    while (const std::optional<TTextMatch> match = FindText(Pages(), text, sensitivity, from)) {
        EXPECT_EQ(match->length, text.size());
        found << match->start;
        from = match->Next();
    }
    return found;
}

TEST(TextSearchTest, FindsMatchesInPageAndObjectOrder)
{
    EXPECT_EQ(AllMatches(QStringLiteral("beta"), Qt::CaseInsensitive),
              (QList<TTextPosition>{{0, 0, 6}, {1, 1, 0}, {1, 1, 10}}));
    EXPECT_EQ(AllMatches(QStringLiteral("BETA"), Qt::CaseSensitive),
              (QList<TTextPosition>{{1, 1, 0}}));
    EXPECT_EQ(AllMatches(QStringLiteral("бета"), Qt::CaseInsensitive),
              (QList<TTextPosition>{{1, 1, 5}}));
}

TEST(TextSearchTest, OverlappingMatchesAndStartPositions)
{
    EXPECT_EQ(AllMatches(QStringLiteral("aa"), Qt::CaseSensitive, {2, 0, 0}),
              (QList<TTextPosition>{{2, 0, 0}, {2, 0, 1}}));
    EXPECT_EQ(AllMatches(QStringLiteral("beta"), Qt::CaseInsensitive, {1, 0, 0}),
              (QList<TTextPosition>{{1, 1, 0}, {1, 1, 10}}));
}

TEST(TextSearchTest, FindsNothingForEmptyOrAbsentText)
{
    EXPECT_FALSE(FindText(Pages(), QString(), Qt::CaseInsensitive));
    EXPECT_FALSE(FindText(Pages(), QStringLiteral("delta"), Qt::CaseInsensitive));
    EXPECT_FALSE(FindText(Pages(), QStringLiteral("beta"), Qt::CaseInsensitive, {3, 0, 0}));
}

} // namespace
