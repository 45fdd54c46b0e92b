#include "ReportBuilder.h"

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QDateTime RunTime(QDate(2024, 3, 5), QTime(7, 8, 9));

TReportBand Band(double height, const QString& text)
{
    return TReportBand{height, {Text(0, 0, 50, height, text)}};
}

// A 100 x 100 mm page with 10 mm margins, a 10 mm page header and footer:
// 60 mm for the body, room for six 10 mm rows.
TReportTemplate SmallPage()
{
    TTemplatePage page;
    page.size = QSizeF(100, 100);
    page.margins = QMarginsF(10, 10, 10, 10);
    page.pageHeader = Band(10, QStringLiteral("P[Page]/[TotalPages]"));
    page.pageFooter = Band(10, QStringLiteral("F"));
    TReportTemplate report;
    report.name = QStringLiteral("Small");
    report.pages << page;
    return report;
}

TDataBand Rows(double headerHeight = 0)
{
    TDataBand data;
    data.source = QStringLiteral("Rows");
    data.columns = QStringList{QStringLiteral("Unit")};
    if (headerHeight > 0)
        data.header = Band(headerHeight, QStringLiteral("h"));
    data.row = Band(10, QStringLiteral("R[Line]"));
    return data;
}

QString RowTable(int count)
{
    QStringList rows;
    for (int row = 1; row <= count; ++row)
        rows << QStringLiteral("unit %1").arg(row);
    return rows.join(u'|');
}

QList<QStringList> PageTexts(const TPreparedReport& report)
{
    QList<QStringList> pages;
    for (const TReportPage& page : report.pages)
        pages << TextsOf(page);
    return pages;
}

struct Layout {
    const char* name;
    double title;  // height of a band before the rows; 0: none
    double header; // height of the rows' header; 0: none
    int rows;
    double summary; // height of a band after the rows; 0: none
    QList<QStringList> pages;
};

class PaginationTest : public testing::TestWithParam<Layout> {};

TEST_P(PaginationTest, PutsEveryBandOnceInOrder)
{
    const Layout& layout = GetParam();
    TReportTemplate report = SmallPage();
    if (layout.title > 0)
        report.pages[0].body << Band(layout.title, QStringLiteral("T"));
    report.pages[0].body << Rows(layout.header);
    if (layout.summary > 0)
        report.pages[0].body << Band(layout.summary, QStringLiteral("S"));
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), RowTable(layout.rows));

    EXPECT_EQ(PageTexts(BuildReport(report, values, RunTime)), layout.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PaginationTest,
    testing::Values(
        Layout{"NoRows", 0, 10, 0, 0, {{"P1/1", "F"}}},
        Layout{"FullPage", 0, 0, 6, 0, {{"P1/1", "R1", "R2", "R3", "R4", "R5", "R6", "F"}}},
        Layout{"OneRowOver",
               0,
               0,
               7,
               0,
               {{"P1/2", "R1", "R2", "R3", "R4", "R5", "R6", "F"}, {"P2/2", "R7", "F"}}},
        Layout{"ThreePages",
               0,
               0,
               13,
               0,
               {{"P1/3", "R1", "R2", "R3", "R4", "R5", "R6", "F"},
                {"P2/3", "R7", "R8", "R9", "R10", "R11", "R12", "F"},
                {"P3/3", "R13", "F"}}},
        Layout{"HeaderOnEveryPage",
               0,
               10,
               6,
               0,
               {{"P1/2", "h", "R1", "R2", "R3", "R4", "R5", "F"}, {"P2/2", "h", "R6", "F"}}},
        Layout{"TitleRowsSummary",
               25,
               0,
               4,
               25,
               {{"P1/2", "T", "R1", "R2", "R3", "F"}, {"P2/2", "R4", "S", "F"}}},
        Layout{"ExactFit", 30, 0, 3, 0, {{"P1/1", "T", "R1", "R2", "R3", "F"}}},
        Layout{"HeaderKeptWithFirstRow",
               45,
               10,
               2,
               0,
               {{"P1/2", "T", "F"}, {"P2/2", "h", "R1", "R2", "F"}}},
        Layout{"BandTallerThanAPage", 70, 0, 1, 0, {{"P1/2", "T", "F"}, {"P2/2", "R1", "F"}}}),
    [](const testing::TestParamInfo<Layout>& test) { return test.param.name; });

TEST(ReportBuilderTest, PlacesObjectsRelativeToMarginAndBand)
{
    TReportTemplate report = SmallPage();
    TShapeObject shape;
    shape.bounds = QRectF(50, 2, 10, 5);
    shape.kind = TShapeKind::Diamond;
    const TPictureObject picture = Picture(QRectF(62, 2, 10, 5), RedGreenImage(10));
    report.pages[0].body << TReportBand{
        20, {Text(5, 3, 40, 6, QStringLiteral("title")), Line(0, 19, 80, 19), shape, picture}};
    report.pages[0].body << Rows();
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), RowTable(2));

    const TReportPage page = BuildReport(report, values, RunTime).pages.first();

    EXPECT_EQ(page.size, QSizeF(100, 100));
    shape.bounds.translate(10, 20);
    TPictureObject placedPicture = picture;
    placedPicture.bounds.translate(10, 20);
    const QList<TReportObject> expected{Text(10, 10, 50, 10, QStringLiteral("P1/1")),
                                        Text(15, 23, 40, 6, QStringLiteral("title")),
                                        Line(10, 39, 90, 39),
                                        shape,
                                        placedPicture,
                                        Text(10, 40, 50, 10, QStringLiteral("R1")),
                                        Text(10, 50, 50, 10, QStringLiteral("R2")),
                                        Text(10, 80, 50, 10, QStringLiteral("F"))};
    EXPECT_EQ(page.objects, expected);
}

struct Lookup {
    const char* name;
    const char* text;
    QList<std::pair<const char*, const char*>> values; // the run's variables
    QStringList expected;                              // per row, or once outside the rows
    bool inRow;
};

class PlaceholderLookupTest : public testing::TestWithParam<Lookup> {};

TEST_P(PlaceholderLookupTest, FindsTheNearestValue)
{
    const Lookup& lookup = GetParam();
    TReportTemplate report = SmallPage();
    report.pages[0].pageHeader.reset();
    report.pages[0].pageFooter.reset();
    report.variables.Set(QStringLiteral("Shop"), QStringLiteral("template shop"));
    report.variables.Set(QStringLiteral("Rows"), QStringLiteral("template row"));
    report.dateFormat = QStringLiteral("dd.MM.yyyy");
    report.timeFormat = QStringLiteral("hh:mm:ss");
    TDataBand data = Rows();
    data.columns = QStringList{QStringLiteral("Unit"), QStringLiteral("Shop")};
    data.row = Band(5, QString::fromUtf8(lookup.text));
    if (lookup.inRow)
        report.pages[0].body << data;
    else
        report.pages[0].body << Band(5, QString::fromUtf8(lookup.text));
    TReportVariables values;
    for (const auto& [name, value] : lookup.values)
        values.Set(QString::fromUtf8(name), QString::fromUtf8(value));

    EXPECT_EQ(TextsOf(BuildReport(report, values, RunTime).pages.first()), lookup.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, PlaceholderLookupTest,
    testing::Values(
        Lookup{"TemplateDefault", "[Shop]", {}, {"template shop"}, false},
        Lookup{"RunValueWinsAnyCase", "[shop]", {{"SHOP", "run shop"}}, {"run shop"}, false},
        Lookup{"DateAndTime", "[Date] [Time]", {}, {"05.03.2024 07:08:09"}, false},
        Lookup{"RunValueReplacesDate", "[Date]", {{"Date", "2014"}}, {"2014"}, false},
        Lookup{"PageIsTheEngines", "[Page] of [TotalPages]", {{"Page", "9"}}, {"1 of 1"}, false},
        Lookup{"LineOnlyInRows", "[Line]", {}, {"[Line]"}, false},
        Lookup{"ValueKeptVerbatim",
               "[Operator]",
               {{"Operator", "Иванов \"Ваня\"; [Page] | 100%"}},
               {"Иванов \"Ваня\"; [Page] | 100%"},
               false},
        Lookup{"DateAndTimeAreValues",
               "[Date:yyyy-MM-dd] [Date - 5] [Time:H.mm] [DateToStr(Date + 1)]",
               {},
               {"2024-03-05 29.02.2024 7.08 06.03.2024"},
               false},
        Lookup{"VariablesComputeAsNumbers",
               "[Count + 1] [Count * Count] [Count + ' pcs'] [Count / 0]|",
               {{"Count", "5"}},
               {"6 25 5 pcs |"},
               false},
        Lookup{"AnExpressionOverFields",
               "[Line * 10 + 1]:[UpperCase(Unit) + '/' + Shop]:[IIF(Shop = 'x', 'yes', 'no')]",
               {{"Rows", "a;x|b;y"}},
               {"11:A/x:yes", "21:B/y:no"},
               true},
        Lookup{"AnUnknownNameInAnExpressionStays",
               "[Unit + Missing] [Unit]",
               {{"Rows", "a"}},
               {"[Unit + Missing] a"},
               true},
        Lookup{"RowsFromTheTemplate", "[Line]:[Unit]", {}, {"1:template row"}, true},
        Lookup{"FieldsByColumn",
               "[Line]:[Unit]:[Shop]",
               {{"Rows", "a;x||b|c;y;extra|"}, {"Shop", "run shop"}},
               {"1:a:x", "2:b:", "3:c:y"},
               true}),
    [](const testing::TestParamInfo<Lookup>& test) { return test.param.name; });

TEST(ReportBuilderTest, PrintsEachTemplatePageFromANewSheetWithItsOwnPaperAndBands)
{
    TReportTemplate report = SmallPage();
    report.pages[0].body << Rows();
    TTemplatePage narrow;
    narrow.size = QSizeF(80, 50);
    narrow.margins = QMarginsF(5, 5, 5, 5);
    narrow.pageFooter = Band(5, QStringLiteral("G[Page]/[TotalPages]"));
    narrow.body << Band(5, QStringLiteral("B"));
    TTemplatePage empty;
    empty.pageHeader = Band(5, QStringLiteral("C"));
    report.pages << narrow << empty;
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), RowTable(7));

    const TPreparedReport prepared = BuildReport(report, values, RunTime);

    EXPECT_EQ(PageTexts(prepared),
              (QList<QStringList>{{"P1/4", "R1", "R2", "R3", "R4", "R5", "R6", "F"},
                                  {"P2/4", "R7", "F"},
                                  {"B", "G3/4"},
                                  {"C"}}));
    ASSERT_EQ(prepared.pages.size(), 4);
    EXPECT_EQ(prepared.pages[1].size, QSizeF(100, 100));
    EXPECT_EQ(prepared.pages[2].size, QSizeF(80, 50));
    EXPECT_EQ(prepared.pages[2].objects,
              (QList<TReportObject>{Text(5, 5, 50, 5, QStringLiteral("B")),
                                    Text(5, 40, 50, 5, QStringLiteral("G3/4"))}));
    EXPECT_EQ(prepared.pages[3].size, QSizeF(210, 297));
}

TEST(ReportBuilderTest, DataBandWithoutRowsLeavesNothing)
{
    TReportTemplate report = SmallPage();
    report.pages[0].body << Rows(10) << Band(5, QStringLiteral("after"));
    const TPreparedReport prepared = BuildReport(report, TReportVariables(), RunTime);
    EXPECT_EQ(PageTexts(prepared), (QList<QStringList>{{"P1/1", "after", "F"}}));
    EXPECT_EQ(prepared.name, "Small");
}

} // namespace
