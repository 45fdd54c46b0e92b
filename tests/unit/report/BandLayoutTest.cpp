#include "ReportBuilder.h"
#include "ReportTemplateXml.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QDateTime RunTime(QDate(2026, 12, 13), QTime(6, 0));

// An element holding one text as tall as itself, and `inner` after it.
QString Band(const QString& element, double height, const QString& text,
             const QString& attributes = {}, const QString& inner = {})
{
    return QStringLiteral("<%1 Height=\"%2\" %3><Text Left=\"0\" Top=\"0\" Width=\"50\" "
                          "Height=\"%2\">%4</Text>%5</%1>")
        .arg(element)
        .arg(height)
        .arg(attributes, text, inner);
}

// Rows of the variable "Rows" with one column, "g"; each row 10 mm.
QString Rows(const QString& attributes = {}, const QString& inner = {})
{
    return Band(QStringLiteral("Data"), 10, QStringLiteral("R[Line]"),
                QStringLiteral("Source=\"Rows\" Columns=\"g\" ") + attributes, inner);
}

QString Group(const QString& attributes, const QString& bands)
{
    return QStringLiteral("<Group Field=\"g\" %1>%2</Group>").arg(attributes, bands);
}

struct LayoutCase {
    const char* name;
    QString body;
    QString rows; // "|" between rows
    QList<QStringList> pages;
    QString pageHeader = {}; // attributes
    QString pageFooter = {};
};

// A 100 x 100 mm page with 10 mm margins, a 10 mm page header and footer:
// 60 mm for the body, room for six rows.
QByteArray SmallPage(const LayoutCase& c)
{
    return (QStringLiteral("<Report><Page Width=\"100\" Height=\"100\" LeftMargin=\"10\" "
                           "TopMargin=\"10\" RightMargin=\"10\" BottomMargin=\"10\">") +
            Band(QStringLiteral("PageHeader"), 10, QStringLiteral("P[Page]"), c.pageHeader) +
            Band(QStringLiteral("PageFooter"), 10, QStringLiteral("F"), c.pageFooter) + c.body +
            QStringLiteral("</Page></Report>"))
        .toUtf8();
}

QList<QStringList> PageTexts(const TPreparedReport& report)
{
    QList<QStringList> pages;
    for (const TReportPage& page : report.pages)
        pages << TextsOf(page);
    return pages;
}

class BandLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(BandLayoutTest, PrintsBandsWhereTheirOptionsSay)
{
    const LayoutCase& c = GetParam();
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), c.rows);
    EXPECT_EQ(PageTexts(BuildReport(ReadReportTemplate(SmallPage(c)), values, RunTime)), c.pages);
}

const QString T = Band(QStringLiteral("Band"), 10, QStringLiteral("T"));
const QString NewPage = QStringLiteral("StartNewPage=\"true\"");
const QString Kept = QStringLiteral("KeepTogether=\"true\"");
const QString GroupBands = Band(QStringLiteral("Header"), 10, QStringLiteral("G[g]")) +
                           Band(QStringLiteral("Footer"), 10, QStringLiteral("E"));
const QString ThreeDetails =
    Band(QStringLiteral("Data"), 10, QStringLiteral("D[Line]"), QStringLiteral("RowCount=\"3\""));
const QString Child = Band(QStringLiteral("Child"), 10, QStringLiteral("c[Line]"));

INSTANTIATE_TEST_SUITE_P(
    Cases, BandLayoutTest,
    testing::Values(
        LayoutCase{"BandStartsNewPageUnlessThePageIsEmpty",
                   Band(QStringLiteral("Band"), 10, QStringLiteral("T"), NewPage) +
                       Band(QStringLiteral("Band"), 10, QStringLiteral("S"), NewPage),
                   {},
                   {{"P1", "T", "F"}, {"P2", "S", "F"}}},
        LayoutCase{"EachRowButTheFirstStartsNewPage",
                   T + Rows(NewPage),
                   "a|b|c",
                   {{"P1", "T", "R1", "F"}, {"P2", "R2", "F"}, {"P3", "R3", "F"}}},
        LayoutCase{"EachGroupButTheFirstStartsNewPage",
                   T + Rows({}, Group({}, Band(QStringLiteral("Header"), 10, QStringLiteral("G[g]"),
                                               NewPage))),
                   "a|a|b",
                   {{"P1", "T", "Ga", "R1", "R2", "F"}, {"P2", "Gb", "R3", "F"}}},
        LayoutCase{"FooterStartsNewPage",
                   Rows({}, Band(QStringLiteral("Footer"), 10, QStringLiteral("E"), NewPage)),
                   "a",
                   {{"P1", "R1", "F"}, {"P2", "E", "F"}}},
        LayoutCase{"PageHeaderLeftOffTheFirstPageLeavesItsRoom",
                   Rows(),
                   "1|2|3|4|5|6|7|8",
                   {{"R1", "R2", "R3", "R4", "R5", "R6", "R7", "F"}, {"P2", "R8", "F"}},
                   QStringLiteral("PrintOnFirstPage=\"false\"")},
        LayoutCase{"PageFooterLeftOffTheLastPage",
                   Rows(),
                   "1|2|3|4|5|6|7",
                   {{"P1", "R1", "R2", "R3", "R4", "R5", "R6", "F"}, {"P2", "R7"}},
                   {},
                   QStringLiteral("PrintOnLastPage=\"false\"")},
        LayoutCase{"ASinglePageIsFirstAndLast",
                   Rows(),
                   "1",
                   {{"R1"}},
                   QStringLiteral("PrintOnLastPage=\"false\""),
                   QStringLiteral("PrintOnFirstPage=\"false\"")},
        LayoutCase{"ColumnBandsOnPagesWithRows",
                   Band(QStringLiteral("ColumnHeader"), 5, QStringLiteral("CH")) +
                       Band(QStringLiteral("ColumnFooter"), 5, QStringLiteral("CF[COUNT()]")) +
                       Band(QStringLiteral("Band"), 40, QStringLiteral("T")) + Rows() +
                       Band(QStringLiteral("Band"), 10, QStringLiteral("S"), NewPage),
                   "1|2|3",
                   {{"P1", "CH", "T", "R1", "CF1", "F"},
                    {"P2", "CH", "R2", "R3", "CF2", "F"},
                    {"P3", "S", "F"}}},
        LayoutCase{"ChildrenFollowTheirBands",
                   Band(QStringLiteral("Band"), 10, QStringLiteral("T"), {},
                        Band(QStringLiteral("Child"), 10, QStringLiteral("t"))) +
                       Rows({}, Child),
                   "a|b",
                   {{"P1", "T", "t", "R1", "c1", "R2", "c2", "F"}}},
        LayoutCase{"ARowMovesOnWithItsChildren",
                   Band(QStringLiteral("Band"), 50, QStringLiteral("T")) + Rows({}, Child),
                   "a",
                   {{"P1", "T", "F"}, {"P2", "R1", "c1", "F"}}},
        LayoutCase{"CountedRows",
                   Band(QStringLiteral("Data"), 10, QStringLiteral("R[Line]"),
                        QStringLiteral("RowCount=\"3\"")),
                   {},
                   {{"P1", "R1", "R2", "R3", "F"}}},
        LayoutCase{"DetailsRunOntoTheNextPage",
                   T + Rows({}, ThreeDetails),
                   "a|b",
                   {{"P1", "T", "R1", "D1", "D2", "D3", "R2", "F"}, {"P2", "D1", "D2", "D3", "F"}}},
        LayoutCase{"AKeptRowTakesItsDetailsAlong",
                   T + Rows(Kept, ThreeDetails),
                   "a|b",
                   {{"P1", "T", "R1", "D1", "D2", "D3", "F"}, {"P2", "R2", "D1", "D2", "D3", "F"}}},
        LayoutCase{"GroupsRunOntoTheNextPage",
                   Rows({}, Group({}, GroupBands)),
                   "a|a|b|b|b",
                   {{"P1", "Ga", "R1", "R2", "E", "Gb", "R3", "F"}, {"P2", "R4", "R5", "E", "F"}}},
        LayoutCase{"AKeptGroupMovesWhole",
                   Rows({}, Group(Kept, GroupBands)),
                   "a|a|b|b|b",
                   {{"P1", "Ga", "R1", "R2", "E", "F"}, {"P2", "Gb", "R3", "R4", "R5", "E", "F"}}},
        LayoutCase{"AKeptGroupTooTallForAPageStartsOnANewOne",
                   Rows({}, Group(Kept, GroupBands)),
                   "a|b|b|b|b|b|b",
                   {{"P1", "Ga", "R1", "E", "F"},
                    {"P2", "Gb", "R2", "R3", "R4", "R5", "R6", "F"},
                    {"P3", "R7", "E", "F"}}},
        LayoutCase{
            "AKeptGroupIsHeadedAgain",
            Rows({},
                 Band(QStringLiteral("Header"), 10, QStringLiteral("H")) + Group(Kept, GroupBands)),
            "a|b|b|b",
            {{"P1", "H", "Ga", "R1", "E", "F"}, {"P2", "H", "Gb", "R2", "R3", "R4", "E", "F"}}}),
    [](const testing::TestParamInfo<LayoutCase>& test) { return test.param.name; });

} // namespace
