#include "Fr3Expression.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(Fr3ExpressionTest, TextsBecomeOurs)
{
    const struct {
        const char16_t* text;
        const char16_t* delimiters;
        const char* format;
        const char16_t* ours;
        qsizetype problems;
    } cases[] = {
        {u"[Q.\"UNIT\"]", u"[,]", "", u"[UNIT]", 0},
        {u"[<Q.\"UNIT\">]", u"[,]", "", u"[UNIT]", 0},
        {u"[<Q.\"UNIT NAME\">]", u"[,]", "", u"[UNIT NAME]", 0},
        {u"[<Shift>] / [Shift]", u"[,]", "", u"[Shift] / [Shift]", 0},
        {u"Page [Page#] of [TotalPages#]", u"[,]", "", u"Page [Page] of [TotalPages]", 0},
        {u"[Line#]. [Date] [Time]", u"[,]", "", u"[Line]. [Date] [Time]", 0},
        {u"[SUM(<Q.\"FACT\">,MasterData1)]", u"[,]", "", u"[SUM(FACT)]", 0},
        {u"[Sum(<Q.\"FACT\">, MasterData1, 0)]", u"[,]", "", u"[SUM(FACT)]", 0},
        {u"[SUM(<Q.\"FACT\">,MasterData1,3)]", u"[,]", "", u"[SUM(FACT)]", 1},
        {u"[COUNT(MasterData1)]", u"[,]", "", u"[COUNT()]", 0},
        {u"[SUM(<Q.\"FACT\"> * <Q.\"PRICE\">,MasterData1)]", u"[,]", "", u"[SUM(FACT * PRICE)]", 0},
        {u"[<Q.\"FACT\"> - <Q.\"PLAN\">]", u"[,]", "#,##0.00", u"[FACT - PLAN:#,##0.00]", 0},
        {u"[<Q.\"FACT\">]", u"[,]", "0.00", u"[FACT:0.00]", 0},
        {u"[IIF(<Q.\"FACT\"> < <Q.\"PLAN\">, 'low', 'ok')]", u"[,]", "",
         u"[IIF(FACT < PLAN, 'low', 'ok')]", 0},
        {u"[iif(<a b> <> 0, 'x', 'y')]", u"[,]", "", u"[IIF(\"a b\" <> 0, 'x', 'y')]", 0},
        {u"[FormatDateTime('dd.mm.yyyy hh:nn', Date)]", u"[,]", "",
         u"[FormatDateTime('dd.MM.yyyy hh:mm', Date)]", 0},
        {u"[MyFunc(1)]", u"[,]", "", u"[MyFunc(1)]", 1},
        {u"a [b] c", u"<%,%>", "", u"a [[b] c", 0},
        {u"<%Q.\"X\"%> and [x]", u"<%,%>", "", u"[X] and [[x]", 0},
        {u"[IIF(<v> = '[', 1, 2)]", u"[,]", "", u"[IIF(v = '[', 1, 2)]", 0},
        {u"no expression [ here", u"[,]", "", u"no expression [[ here", 0},
        {u"[<Q.\"A\">][<Q.\"B\">]", u"[,]", "", u"[A][B]", 0},
    };
    for (const auto& c : cases) {
        const QString delimiters = QString::fromUtf16(c.delimiters);
        const qsizetype comma = delimiters.indexOf(u',');
        const TFr3Translation translation = TranslateFr3Text(
            QString::fromUtf16(c.text), QStringView(delimiters).left(comma),
            QStringView(delimiters).sliced(comma + 1), QString::fromUtf8(c.format));
        EXPECT_EQ(translation.text, QString::fromUtf16(c.ours))
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(translation.problems.size(), c.problems)
            << QString::fromUtf16(c.text).toStdString() << ": "
            << translation.problems.join(u'|').toStdString();
    }
}

TEST(Fr3ExpressionTest, ReferencedNames)
{
    EXPECT_EQ(Fr3ReferencedName(u"<Q.\"UNIT\">"), QStringLiteral("UNIT"));
    EXPECT_EQ(Fr3ReferencedName(u" Q.\"UNIT\" "), QStringLiteral("UNIT"));
    EXPECT_EQ(Fr3ReferencedName(u"<Shift>"), QStringLiteral("Shift"));
    EXPECT_EQ(Fr3ReferencedName(u"Shift"), QStringLiteral("Shift"));
    EXPECT_EQ(Fr3ReferencedName(u"<Q.\"A\"> + 1"), std::nullopt);
    EXPECT_EQ(Fr3ReferencedName(u"Copy(<Q.\"A\">, 1, 2)"), std::nullopt);
    EXPECT_EQ(Fr3ReferencedName(u"'text'"), std::nullopt);
}

} // namespace
