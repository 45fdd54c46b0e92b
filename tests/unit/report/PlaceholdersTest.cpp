#include "Placeholders.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

std::optional<QString> Lookup(QStringView name)
{
    if (name == u"Name")
        return QStringLiteral("Value");
    if (name == u"Self")
        return QStringLiteral("[Name]");
    if (name == u"Empty")
        return QString();
    return std::nullopt;
}

struct Case {
    const char* text;
    const char* expected;
};

class PlaceholdersTest : public testing::TestWithParam<Case> {};

TEST_P(PlaceholdersTest, Expands)
{
    EXPECT_EQ(ExpandPlaceholders(QString::fromUtf8(GetParam().text), Lookup),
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
                    Case{"[] and ]", "[] and ]"}, Case{"trailing [", "trailing ["}));

} // namespace
