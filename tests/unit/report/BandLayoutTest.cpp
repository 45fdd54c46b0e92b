#include "PageRenderer.h"
#include "ReportBuilder.h"
#include "ReportTemplateXml.h"
#include "ReportTestSupport.h"

#include <QImage>
#include <QPainter>
#include <cmath>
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

namespace {

QRectF BoundsOf(const TReportObject& object)
{
    if (const auto* text = std::get_if<TTextObject>(&object))
        return text->bounds;
    const auto& line = std::get<TLineObject>(object);
    return QRectF(line.from, line.to);
}

// To the micrometre, as sums of lengths differ in their last bits.
QRectF Rounded(const QRectF& rect)
{
    const auto round = [](double mm) {
        return std::round(mm * 1000) / 1000;
    };
    return QRectF(round(rect.x()), round(rect.y()), round(rect.width()), round(rect.height()));
}

// The bounds of the objects of a page by their text, a line's as "line".
QMap<QString, QRectF> Places(const TReportPage& page)
{
    QMap<QString, QRectF> places;
    for (const TReportObject& object : page.objects) {
        const auto* text = std::get_if<TTextObject>(&object);
        places.insert(text ? text->text : QStringLiteral("line"), Rounded(BoundsOf(object)));
    }
    return places;
}

// A 100 x 100 mm page with 10 mm margins holding `body`.
TPreparedReport BuildPage(const QString& body, const QString& rows = {})
{
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), rows);
    return BuildReport(
        ReadReportTemplate(QStringLiteral("<Report><Page Width=\"100\" Height=\"100\">%1</Page>"
                                          "</Report>")
                               .arg(body)
                               .toUtf8()),
        values, RunTime);
}

TEST(BandStretchTest, AStretchingTextPushesWhatIsBelowItAndTheBandsAfter)
{
    const TPreparedReport report = BuildPage(QStringLiteral(R"(
<Band Height="20">
  <Text Left="0" Top="0" Width="30" Height="5" Stretch="true">1
2
3
4
5</Text>
  <Text Left="0" Top="5" Width="30" Height="5">below</Text>
  <Text Left="40" Top="0" Width="30" Height="20" Stretch="Band">cell</Text>
  <Text Left="75" Top="5" Width="10" Height="5">beside</Text>
  <Line X1="0" Y1="19" X2="80" Y2="19"/>
</Band>
<Band Height="10"><Text Left="0" Top="0" Width="30" Height="10">next</Text></Band>)"));

    ASSERT_EQ(report.pages.size(), 1);
    const QMap<QString, QRectF> places = Places(report.pages[0]);
    const QRectF grown = places.value(QStringLiteral("1\n2\n3\n4\n5"));
    EXPECT_GT(grown.height(), 5 * 3.5); // five lines of 10 points
    EXPECT_LT(grown.height(), 5 * 6.0);
    const double growth = grown.height() - 5;
    EXPECT_EQ(grown.topLeft(), QPointF(10, 10));
    EXPECT_EQ(places.value(QStringLiteral("below")), Rounded(QRectF(10, 15 + growth, 30, 5)));
    EXPECT_EQ(places.value(QStringLiteral("line")), Rounded(QRectF(10, 29 + growth, 80, 0)));
    EXPECT_EQ(places.value(QStringLiteral("cell")), Rounded(QRectF(50, 10, 30, 20 + growth)));
    EXPECT_EQ(places.value(QStringLiteral("beside")), QRectF(85, 15, 10, 5));
    EXPECT_EQ(places.value(QStringLiteral("next")), Rounded(QRectF(10, 30 + growth, 30, 10)));
}

TEST(BandStretchTest, LongTextWrapsAtItsWidthAndShortTextKeepsItsHeight)
{
    const TPreparedReport report = BuildPage(QStringLiteral(R"(<Band Height="5">
  <Text Left="0" Top="0" Width="15" Height="5" Stretch="true">word word word word</Text>
  <Text Left="20" Top="0" Width="60" Height="5" Stretch="true">word word</Text>
  <Text Left="85" Top="0" Width="5" Height="5" Stretch="true"></Text>
</Band>)"));
    const QList<TReportObject>& objects = report.pages[0].objects;
    ASSERT_EQ(objects.size(), 3);
    EXPECT_GT(BoundsOf(objects[0]).height(), 4 * 3.5); // a word a line
    EXPECT_EQ(BoundsOf(objects[1]).height(), 5);       // one line fits as designed
    EXPECT_EQ(BoundsOf(objects[2]).height(), 5);
}

TEST(BandStretchTest, EachRowStretchesToItsOwnTextAndMovesOnWhenItNoLongerFits)
{
    const QString tall = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    const TPreparedReport report = BuildPage(
        QStringLiteral("<Data Height=\"5\" Source=\"Rows\" Columns=\"g\"><Text Left=\"0\" "
                       "Top=\"0\" Width=\"30\" Height=\"5\" Stretch=\"true\">[g]</Text></Data>"),
        QStringList{QStringLiteral("x"), tall, tall}.join(u'|'));

    ASSERT_EQ(report.pages.size(), 2);
    ASSERT_EQ(report.pages[0].objects.size(), 2);
    const QRectF first = BoundsOf(report.pages[0].objects[0]);
    const QRectF second = BoundsOf(report.pages[0].objects[1]);
    EXPECT_EQ(first, QRectF(10, 10, 30, 5));
    EXPECT_EQ(second.top(), first.bottom());
    EXPECT_GT(second.height(), 10 * 3.5);
    ASSERT_EQ(report.pages[1].objects.size(), 1);
    EXPECT_EQ(BoundsOf(report.pages[1].objects[0]), QRectF(10, 10, 30, second.height()));
}

QImage Painted(const TTextObject& text, double pixelsPerMm)
{
    const TReportPage page{QSizeF(40, 200), {text}};
    QImage image(PageSizeInPixels(page, pixelsPerMm).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, QPointF(), pixelsPerMm);
    return image;
}

TEST(BandStretchTest, AStretchedTextShowsEveryLineOnScreenOnPaperAndInPdf)
{
    for (const QString& words :
         {QStringLiteral("1\n2\n3\n4\n5"), QStringLiteral("word word word word word"),
          QStringLiteral("Выработка за смену, т: 1 234,5 (план 1 200,0)")}) {
        TTextObject text;
        text.text = words;
        text.bounds = QRectF(0, 0, 20, 5);
        text.bounds.setHeight(NeededTextHeight(text));
        TTextObject unbounded = text;
        unbounded.bounds.setHeight(190);
        // The painter clips a text to its bounds: what it leaves out shows here.
        for (const double pixelsPerMm : {3.78, 11.8, 23.6}) {
            SCOPED_TRACE(
                QStringLiteral("%1 at %2 px/mm").arg(words).arg(pixelsPerMm).toStdString());
            EXPECT_EQ(Painted(text, pixelsPerMm), Painted(unbounded, pixelsPerMm));
        }
    }
}

TEST(BandLayoutTest, PageHeaderOptionsCountTheSheetsOfEachPage)
{
    const QString page =
        QStringLiteral("<Page Width=\"100\" Height=\"50\" TopMargin=\"0\" BottomMargin=\"0\">"
                       "<PageHeader Height=\"10\" PrintOnFirstPage=\"false\"><Text Left=\"0\" "
                       "Top=\"0\" Width=\"10\" Height=\"10\">%1[Page]</Text></PageHeader>"
                       "<Data Height=\"10\" RowCount=\"%2\"><Text Left=\"0\" Top=\"0\" "
                       "Width=\"10\" Height=\"10\">%1[Line]</Text></Data></Page>");
    const QByteArray xml = (QStringLiteral("<Report>") + page.arg(QStringLiteral("a")).arg(6) +
                            page.arg(QStringLiteral("b")).arg(2) + QStringLiteral("</Report>"))
                               .toUtf8();
    const TPreparedReport report = BuildReport(ReadReportTemplate(xml), {}, RunTime);
    EXPECT_EQ(PageTexts(report),
              (QList<QStringList>{{"a1", "a2", "a3", "a4", "a5"}, {"a2", "a6"}, {"b1", "b2"}}));
}

} // namespace
