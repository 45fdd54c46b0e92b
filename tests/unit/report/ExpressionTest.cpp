#include "Expression.h"

#include "QtPrinters.h"
#include "ReportError.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Values of every type an expression meets, and totals that say which
// function and argument they were asked for.
class SampleScope : public TExpressionScope {
public:
    std::optional<QVariant> Value(QStringView name) const override
    {
        if (name == u"Qty")
            return QVariant(3LL);
        if (name == u"Price")
            return QVariant(2.5);
        if (name == u"Name")
            return QVariant(QStringLiteral("Press"));
        if (name == u"NumText")
            return QVariant(QStringLiteral("4"));
        if (name == u"Null")
            return QVariant(QMetaType::fromType<double>());
        if (name == u"Day")
            return QVariant(QDate(2026, 12, 13));
        if (name == u"Moment")
            return QVariant(QDateTime(QDate(2026, 12, 13), QTime(6, 0)));
        if (name == u"Flag")
            return QVariant(true);
        if (name == u"unit name")
            return QVariant(QStringLiteral("Press 2"));
        return std::nullopt;
    }

    std::optional<QVariant> Total(const TTotalCall& total) const override
    {
        if (!total.argument)
            return QVariant(100LL);
        const std::optional<QVariant> argument = EvaluateTotalArgument(total, *this);
        if (!argument)
            return std::nullopt;
        return QVariant(argument->toDouble() * 10 + static_cast<int>(total.function));
    }

    const TValueFormatter& Formatter() const override { return formatter_; }

private:
    TValueFormatter formatter_{QLocale::c(), QStringLiteral("dd.MM.yyyy"), QStringLiteral("hh:mm")};
};

struct Case {
    const char* expression;
    const char* printed; // "?" when it cannot be computed
};

QString Printed(const char* expression)
{
    const SampleScope scope;
    const std::optional<QVariant> value =
        TExpression::Parse(QString::fromUtf8(expression)).Evaluate(scope);
    return value ? scope.Formatter().Format(*value) : QStringLiteral("?");
}

class ExpressionValueTest : public testing::TestWithParam<Case> {};

TEST_P(ExpressionValueTest, Prints)
{
    EXPECT_EQ(Printed(GetParam().expression), QString::fromUtf8(GetParam().printed))
        << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ExpressionValueTest,
    testing::Values(Case{"1 + 2 * 3", "7"}, Case{"(1 + 2) * 3", "9"},
                    Case{"2 + 3 * 4 - 6 / 2", "11"}, Case{"10 - 4 - 3", "3"}, Case{"-2 * -3", "6"},
                    Case{"- -Qty", "3"}, Case{"+Qty", "3"}, Case{"7 / 2", "3.5"},
                    Case{"7 div 2", "3"}, Case{"-7 div 2", "-3"}, Case{"7 mod 3", "1"},
                    Case{"7 MOD 3 * 2", "2"}, Case{"7.5 div 2", "?"}, Case{"0.1 + 0.2", "0.3"},
                    Case{"1.5e3", "1500"}, Case{"Qty * Price", "7.5"}, Case{"NumText * 2", "8"},
                    Case{"NumText + 1", "5"},
                    Case{"9223372036854775807 + 1", "9.22337203685478e+18"},
                    Case{"(-9223372036854775807 - 1) div -1", "9.22337203685478e+18"}));

INSTANTIATE_TEST_SUITE_P(NullsAndDivisionByZero, ExpressionValueTest,
                         testing::Values(Case{"1 / 0", ""}, Case{"Qty / (Qty - 3)", ""},
                                         Case{"5 div 0", ""}, Case{"5 mod 0", ""},
                                         Case{"Null + 1", ""}, Case{"-Null", ""},
                                         Case{"Null = Null", ""}, Case{"Null + 'x'", ""},
                                         Case{"UpperCase(Null)", ""}, Case{"not Null", ""},
                                         Case{"Null and false", "false"}, Case{"Null and true", ""},
                                         Case{"Null or true", "true"}, Case{"Null or false", ""},
                                         Case{"IIF(Null, 'yes', 'no')", "no"},
                                         Case{"IIF(1 / 0 > 1, 'yes', 'no')", "no"}));

INSTANTIATE_TEST_SUITE_P(TextsAndNames, ExpressionValueTest,
                         testing::Values(Case{"'a''b'", "a'b"}, Case{"Name + ' ' + Qty", "Press 3"},
                                         Case{"NumText + '1'", "41"}, Case{"Price + ' t'", "2.5 t"},
                                         Case{"\"unit name\"", "Press 2"}, Case{"\"a\"\"b\"", "?"},
                                         Case{"Unknown", "?"}, Case{"Unknown + 1", "?"},
                                         Case{"Name * 2", "?"}, Case{"-Name", "?"},
                                         Case{"Flag + 1", "?"}));

INSTANTIATE_TEST_SUITE_P(
    Comparisons, ExpressionValueTest,
    testing::Values(Case{"Qty > 2 and Price < 3", "true"}, Case{"Qty > 2 AND Price > 3", "false"},
                    Case{"Qty = 2 or Name = 'Press'", "true"}, Case{"not Flag", "false"},
                    Case{"not Qty = 3", "false"}, Case{"1 <> 2", "true"}, Case{"1 != 1", "false"},
                    Case{"Qty >= 3", "true"}, Case{"Qty <= 2", "false"}, Case{"'10' > '9'", "true"},
                    Case{"'b' > 'a'", "true"}, Case{"Day < Moment", "true"},
                    Case{"True = Flag", "true"}, Case{"Qty and true", "?"}, Case{"not Name", "?"},
                    Case{"IIF(Qty, 1, 2)", "?"}));

INSTANTIATE_TEST_SUITE_P(DatesAndTimes, ExpressionValueTest,
                         testing::Values(Case{"Day", "13.12.2026"}, Case{"Day + 1", "14.12.2026"},
                                         Case{"1 + Day", "14.12.2026"},
                                         Case{"Day - 13", "30.11.2026"}, Case{"Day - Day", "0"},
                                         Case{"Moment - Day", "0.25"},
                                         Case{"Day + 0.5", "13.12.2026 12:00"},
                                         Case{"Day * 2", "?"}, Case{"Day + Day", "?"}));

INSTANTIATE_TEST_SUITE_P(
    Functions, ExpressionValueTest,
    testing::Values(Case{"IIF(Qty > 2, 'many', 'few')", "many"},
                    Case{"iif(false, 1, Unknown)", "?"}, Case{"IIF(true, 1, Unknown)", "1"},
                    Case{"FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
                    Case{"FormatFloat('0.0', NumText)", "4.0"}, Case{"FormatFloat('x', 1)", "?"},
                    Case{"FormatFloat('0', Name)", "?"},
                    Case{"FormatDateTime('yyyy-MM-dd', Day)", "2026-12-13"},
                    Case{"FormatDateTime('hh:mm', Moment)", "06:00"},
                    Case{"FormatDateTime('dd.MM.yyyy', '2026-01-02')", "02.01.2026"},
                    Case{"FormatDateTime('yyyy', Qty)", "?"},
                    Case{"DateToStr(Moment)", "13.12.2026"}, Case{"DateToStr(Name)", "?"},
                    Case{"Copy('abcdef', 2, 3)", "bcd"}, Case{"Copy('abc', 0, 2)", "ab"},
                    Case{"Copy('abc', 2, 10)", "bc"}, Case{"Copy('abc', 5, 1)", ""},
                    Case{"Copy('abc', 1, -1)", ""}, Case{"Copy(12345, 2, 2)", "23"},
                    Case{"Copy('abc', 'x', 1)", "?"}, Case{"Trim('  x ')", "x"},
                    Case{"UpperCase(Name)", "PRESS"}, Case{"lowercase('AbC')", "abc"},
                    Case{"IntToStr(2.6)", "3"}, Case{"IntToStr(-7)", "-7"},
                    Case{"IntToStr(Name)", "?"}, Case{"FloatToStr(Price)", "2.5"},
                    Case{"StrToFloat('2.5') * 2", "5"}, Case{"StrToFloat('abc')", "?"},
                    Case{"Trim(UpperCase(Copy(' press ', 1, 4)))", "PRE"}));

INSTANTIATE_TEST_SUITE_P(Totals, ExpressionValueTest,
                         testing::Values(Case{"COUNT()", "100"}, Case{"SUM(Qty)", "30"},
                                         Case{"sum(Qty * Price) + 1", "76"}, Case{"MAX(Qty)", "34"},
                                         Case{"COUNT(Qty)", "31"}, Case{"SUM(Unknown)", "?"}));

struct Refusal {
    const char* expression;
    const char* reason;
};

class ExpressionRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(ExpressionRefusalTest, NamesWhatDoesNotParse)
{
    try {
        (void)TExpression::Parse(QString::fromUtf8(GetParam().expression));
        FAIL() << GetParam().expression << " parsed";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8(GetParam().reason)))
            << error.Message().toStdString();
    }
}

QString Repeated(const char* piece, int count)
{
    return QString::fromUtf8(piece).repeated(count);
}

const std::string DeepParentheses =
    (Repeated("(", 10000) + "1" + Repeated(")", 10000)).toStdString();
const std::string DeepSigns = (Repeated("-", 10000) + "1").toStdString();
const std::string DeepNots = (Repeated("not ", 10000) + "true").toStdString();
const std::string LongSum = ("1" + Repeated(" + 1", 10000)).toStdString();
const std::string DeepCalls =
    (Repeated("Trim(", 10000) + "'x'" + Repeated(")", 10000)).toStdString();

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionRefusalTest,
    testing::Values(Refusal{"", "empty"}, Refusal{"   ", "empty"},
                    Refusal{"1 +", "a value expected, the end found"},
                    Refusal{"(1", "\")\" expected"}, Refusal{"1 2", "\"2\" follows"},
                    Refusal{"a # b", "\"#\" has no meaning"}, Refusal{"'open", "never closed"},
                    Refusal{"\"open", "never closed"}, Refusal{"1.", "\".\" has no meaning"},
                    Refusal{"Foo(1)", "there is no function \"Foo\""},
                    Refusal{"IIF(1, 2)", "IIF takes 3 arguments, not 2"},
                    Refusal{"Copy('a')", "Copy takes 3 arguments, not 1"},
                    Refusal{"Trim()", "Trim takes 1 arguments, not 0"},
                    Refusal{"COUNT(1, 2)", "COUNT takes 0 to 1 arguments, not 2"},
                    Refusal{"SUM()", "SUM takes 1 arguments, not 0"},
                    Refusal{"SUM(SUM(Qty))", "a total cannot hold another total"},
                    Refusal{"Trim(1,)", "a value expected"},
                    Refusal{DeepParentheses.c_str(), "nests more than 64 deep"},
                    Refusal{DeepSigns.c_str(), "nests more than 64 deep"},
                    Refusal{DeepNots.c_str(), "nests more than 64 deep"},
                    Refusal{LongSum.c_str(), "nests more than 64 deep"},
                    Refusal{DeepCalls.c_str(), "nests more than 64 deep"}));

TEST(ExpressionTest, NestingUpToTheLimitIsEvaluated)
{
    const QString nested = Repeated("(", 60) + "Qty" + Repeated(" + 1)", 60);
    const std::optional<QVariant> value = TExpression::Parse(nested).Evaluate(SampleScope());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toLongLong(), 63);
}

TEST(ExpressionTest, AConditionHoldsOnlyWhereItIsTrue)
{
    struct Condition {
        const char* text;
        bool holds;
    };
    for (const Condition& c :
         {Condition{"Qty > 2", true}, Condition{"Qty > 3", false}, Condition{"Null > 1", false},
          Condition{"Unknown = 1", false}, Condition{"Qty", false},
          Condition{"Name = 'Press' and Flag", true}}) {
        EXPECT_EQ(TExpression::Parse(QString::fromUtf8(c.text)).Holds(SampleScope()), c.holds)
            << c.text;
    }
}

TEST(ExpressionTest, KnowsWhenItIsASingleName)
{
    EXPECT_EQ(TExpression::Parse(u"Qty").SingleName(), u"Qty");
    EXPECT_EQ(TExpression::Parse(u" \"unit name\" ").SingleName(), u"unit name");
    EXPECT_FALSE(TExpression::Parse(u"Qty + 1").SingleName());
    EXPECT_FALSE(TExpression::Parse(u"'Qty'").SingleName());
}

} // namespace
