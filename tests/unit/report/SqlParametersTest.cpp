#include "SqlParameters.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* sql;
    QStringList parameters;
};

class SqlParametersTest : public testing::TestWithParam<Case> {};

TEST_P(SqlParametersTest, FindsTheParametersOnlyWhereTheyAre)
{
    EXPECT_EQ(SqlParameterNames(QString::fromUtf8(GetParam().sql)), GetParam().parameters);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SqlParametersTest,
    testing::Values(
        Case{"None", "SELECT 1", {}},
        Case{"EachOnceInOrder",
             "SELECT * FROM t WHERE d >= :From AND d < :To AND u = :Unit OR d = :from OR :To",
             {"From", "To", "Unit", "from"}},
        Case{"UnicodeAndDigits", "SELECT :Цех_2, :a1", {"Цех_2", "a1"}},
        Case{"NotInQuotedText", "SELECT ':no', 'it''s :no', :yes", {"yes"}},
        Case{"NotInQuotedNames", "SELECT \":no\" FROM t WHERE x = :yes", {"yes"}},
        Case{"NotInComments", "SELECT 1 -- :no\n, :yes /* :no */ + :also", {"yes", "also"}},
        Case{"NotACast", "SELECT :day::date, x::text", {"day"}},
        Case{"NotATime", "SELECT '12:30', 1 :2", {}}, Case{"UnclosedQuote", "SELECT ':no", {}}),
    [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

} // namespace
