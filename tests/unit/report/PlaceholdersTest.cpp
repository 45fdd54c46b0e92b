#include "Placeholders.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class NamesScope : public TExpressionScope {
public:
    std::optional<QVariant> Value(QStringView name) const override
    {
        if (name == u"Name")
            return QStringLiteral("Value");
        if (name == u"Self")
            return QStringLiteral("[Name]");
        if (name == u"Empty")
            return QString();
        if (name == u"unit name")
            return QStringLiteral("Press 2");
        if (name == u"Zero")
            return 0.0;
        if (name == u"Amount")
            return 1234.5;
        if (name == u"Fact-2024")
            return 7LL;
        if (name == u"Fact")
            return 100LL;
        return std::nullopt;
    }
    std::optional<QVariant> Total(const TTotalCall&) const override { return std::nullopt; }
    const TValueFormatter& Formatter() const override { return formatter_; }

private:
    TValueFormatter formatter_{QLocale::c(), QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:mm")};
};

struct Case {
    const char* text;
    const char* expected;
};

class PlaceholdersTest : public testing::TestWithParam<Case> {};

TEST_P(PlaceholdersTest, Expands)
{
    EXPECT_EQ(TPlaceholderText(QString::fromUtf8(GetParam().text)).Expand(NamesScope()),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholdersTest,
    testing::Values(Case{"no placeholder", "no placeholder"}, Case{"[Name]", "Value"},
                    Case{"a [Name] b [Name]c", "a Value b Valuec"}, Case{"x[Empty]y", "xy"},
                    Case{"[Unknown] stays", "[Unknown] stays"},
                    Case{"[Self] is not expanded again", "[Name] is not expanded again"},
                    Case{"[[Name] is escaped", "[Name] is escaped"}, Case{"[[[Name]", "[Value"},
                    Case{"unclosed [Name", "unclosed [Name"}, Case{"[a[Name]", "[aValue"},
                    Case{"[] and ]", "[] and ]"}, Case{"trailing [", "trailing ["},
                    // A name with spaces is looked up as it is; in an expression it is quoted.
                    Case{"[unit name]", "Press 2"}, Case{"[\"unit name\" + '!']", "Press 2!"},
                    Case{"[ Name ]", "Value"},
                    // A name wins over the expression it would also read as.
                    Case{"[Fact-2024] [Fact -2024]", "7 -1924"},
                    Case{"[Amount:#,##0.00]", "1,234.50"}, Case{"[Amount * 2:0]", "2469"},
                    // A colon or bracket inside quotes belongs to the expression.
                    Case{"[Name + ':]':x]", "Value:]"},
                    Case{"[O'Neil] and [Name]", "[O'Neil] and Value"}, Case{"[Name +]", "[Name +]"},
                    Case{"[Nothing + 1]", "[Nothing + 1]"},
                    // Wrong argument counts and types stay visible, the rest is filled in.
                    Case{"[IIF(1)] [Name]", "[IIF(1)] Value"},
                    Case{"[Name * 2] [Name]", "[Name * 2] Value"},
                    Case{"[Amount / 0]|[Upper(Name)]", "|[Upper(Name)]"}));

TEST(PlaceholdersTest, HidesZerosOnlyWhenAsked)
{
    const TPlaceholderText text(u"[Zero]|[Amount]|[Zero:0.00]|[Name]");
    EXPECT_EQ(text.Expand(NamesScope()), u"0|1234.5|0.00|Value");
    EXPECT_EQ(text.Expand(NamesScope(), true), u"|1234.5||Value");
}

TEST(PlaceholdersTest, TellsWhichPlaceholdersDoNotParse)
{
    const TPlaceholderText text(u"[Qty * Price:0.00] [see note] [IIF(1)]");
    ASSERT_EQ(text.Placeholders().size(), 3U);
    const auto& first = text.Placeholders()[0];
    EXPECT_EQ(first.written, u"[Qty * Price:0.00]");
    EXPECT_EQ(first.source, u"Qty * Price");
    EXPECT_EQ(first.format, u"0.00");
    EXPECT_TRUE(first.expression.has_value());
    EXPECT_FALSE(text.Placeholders()[1].expression.has_value());
    EXPECT_TRUE(text.Placeholders()[1].error.contains(u"\"note\""));
    EXPECT_TRUE(text.Placeholders()[2].error.contains(u"IIF takes 3 arguments, not 1"));
}

} // namespace
