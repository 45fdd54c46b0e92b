/*
 * Tests how the designer lays a template out from its XML attributes alone. It covers page size
 * and margins with the engine's defaults filled in, each object's box, where bands sit as they
 * print, and edge snapping while dragging.
 */
#include "TemplateGeometry.h"

#include "XmlText.h"

#include <gtest/gtest.h>

namespace {

TEST(TemplateGeometry, PageTakesTheEnginesDefaultsForWhatIsLeftOut)
{
    const TXmlNode::Ptr document = std::get<TXmlNode::Ptr>(
        ParseXml("<Page Width=\"148\" LeftMargin=\"5\" BottomMargin=\"0\"/>"));
    // Height falls back to 297, and the top and right margins to 10, while the given BottomMargin
    // of 0 is kept. The band width is 148 − 5 − 10 = 133.
    const TPageGeometry page = PageGeometry(*document->ChildElements().front());
    EXPECT_EQ(page.size, QSizeF(148, 297));
    EXPECT_EQ(page.margins, QMarginsF(5, 10, 10, 0));
    EXPECT_EQ(page.BandWidth(), 133);
}

TEST(TemplateGeometry, ObjectsHaveTheirBoxALineTheBoxOfItsEnds)
{
    const TXmlNode::Ptr document = std::get<TXmlNode::Ptr>(
        ParseXml("<Band><Text Left=\"1.5\" Top=\"2\" Width=\"30\" Height=\"5\"/>"
                 "<Line X1=\"50\" Y1=\"8\" X2=\"10\" Y2=\"2\"/></Band>"));
    const std::vector<TXmlNode*> objects = document->ChildElements().front()->ChildElements();
    EXPECT_EQ(ObjectRect(*objects[0]), QRectF(1.5, 2, 30, 5));
    // The line's ends span X 10 to 50 and Y 2 to 8, giving the box (10, 2, 40, 6).
    EXPECT_EQ(ObjectRect(*objects[1]), QRectF(10, 2, 40, 6));
    // Put in a new box, the line keeps running from bottom right to top left.
    const TAttributeValues line = ObjectRectAttributes(*objects[1], QRectF(0, 0, 20, 4));
    // X1 and Y1 held the larger coordinates, so they take the new box's right 20 and bottom 4.
    EXPECT_EQ(line, (TAttributeValues{{"X1", "20"}, {"Y1", "4"}, {"X2", "0"}, {"Y2", "0"}}));
}

TEST(TemplateGeometry, BandsFollowOneAnotherAsTheyPrint)
{
    const TXmlNode::Ptr document = std::get<TXmlNode::Ptr>(ParseXml(R"(<Page>
      <PageFooter Height="5"/>
      <Band Height="10"><Child Height="2"/></Band>
      <Data Height="6" RowCount="2">
        <Footer Height="8"/>
        <Group Field="a"><Header Height="3"/><Footer Height="4"/></Group>
        <Data Height="1" RowCount="1"/>
        <Header Height="7"/>
      </Data>
      <PageHeader Height="9"/>
    </Page>)"));
    QStringList order;
    QList<double> tops;
    QList<int> depths;
    // Bands come in print order, not file order. Each top adds the height of the band before it:
    // for example, the header at 21 plus its 7 puts the group header at 28. The data band is
    // placed once even though RowCount is 2. Depth grows by one for each group or enclosing data
    // band, while a Child keeps its parent's depth.
    for (const TPlacedBand& placed : PlacedBands(*document->ChildElements().front())) {
        order << placed.band->Name();
        tops << placed.top;
        depths << placed.depth;
    }
    EXPECT_EQ(order, (QStringList{"PageHeader", "Band", "Child", "Header", "Header", "Data", "Data",
                                  "Footer", "Footer", "PageFooter"}));
    EXPECT_EQ(tops, (QList<double>{0, 9, 19, 21, 28, 31, 37, 38, 42, 50}));
    EXPECT_EQ(depths, (QList<int>{0, 0, 0, 0, 1, 1, 2, 1, 0, 0}));
}

} // namespace

TEST(TemplateGeometry, ABoxSnapsToTheNearestEdgeOfAnotherWithinReach)
{
    const std::vector<std::pair<double, double>> others{{10, 40}, {55, 60}};
    const struct {
        double low, high;
        std::optional<double> shift;
    } cases[] = {
        {11, 21, -1},          // its left onto the other's left
        {30.5, 39.2, 0.8},     // its right onto the other's right
        {41.5, 53.9, 1.1},     // the nearer of two edges in reach
        {42.5, 50, -2.5},      // its left onto the other's right, at the edge of reach
        {43, 51, std::nullopt} // nothing in reach
    };
    for (const auto& c : cases) {
        // Other boxes span 10–40 and 55–60, and reach is 2.5. The box 41.5–53.9 could move −1.5 or
        // +1.1 and takes the nearer, +1.1. The box 42.5–50 moves exactly 2.5, so reach is
        // inclusive.
        const std::optional<double> shift = EdgeSnap(c.low, c.high, others, 2.5);
        ASSERT_EQ(shift.has_value(), c.shift.has_value()) << c.low;
        if (shift) {
            EXPECT_NEAR(*shift, *c.shift, 1e-9) << c.low;
        }
    }
    // With no other boxes there is nothing to snap to.
    EXPECT_FALSE(EdgeSnap(0, 5, {}, 10));
}
