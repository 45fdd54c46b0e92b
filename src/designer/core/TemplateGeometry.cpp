/*
 * Reads and writes millimetre geometry kept as text attributes, and lays out a page's bands from
 * top to bottom. Number reads every attribute: a missing or unparsable one gives a fallback, which
 * is the TTemplatePage default for a page and zero elsewhere. TBandPlacer walks bands in print
 * order with a running top, so each TPlacedBand starts where the one before it ended. PlacedBands
 * drives it through the page's sections. EdgeSnap stands apart and only computes a shift from
 * spans.
 */
#include "TemplateGeometry.h"

#include "ObjectXml.h"
#include "ReportTemplate.h"

#include <algorithm>
#include <cmath>

namespace {

// Text is trimmed before parsing, so " 12.5 " reads as 12.5, while "abc" or an empty value gives
// the fallback.
double Number(const TXmlNode& node, QStringView name, double fallback)
{
    const std::optional<QString> text = node.Attribute(name);
    if (!text)
        return fallback;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

// top_ starts at 0 and only grows, so each page needs its own placer.
class TBandPlacer {
public:
    std::vector<TPlacedBand> placed;

    // A band's Child bands follow it directly at the same depth, and the recursion means a Child's
    // own Child bands follow as well.
    void Band(TXmlNode* band, int depth)
    {
        const double height = BandHeight(*band);
        placed.push_back({band, top_, height, depth});
        top_ += height;
        for (TXmlNode* child : band->ChildElements(u"Child"))
            Band(child, depth);
    }

    // A data band as it prints: its header, the group headers outermost
    // first, the row with its children and details, the group footers
    // innermost first, its footer.
    void Data(TXmlNode* data, int depth)
    {
        for (TXmlNode* header : data->ChildElements(u"Header"))
            Band(header, depth);
        // With two groups at depth 0, the first group's headers sit at 1 and the second's at 2.
        // The row is at 2 and detail bands at 3. The footers come next, the inner group's at 2 and
        // the outer's at 1, and then the data footer at 0.
        const std::vector<TXmlNode*> groups = data->ChildElements(u"Group");
        int groupDepth = depth;
        for (TXmlNode* group : groups) {
            ++groupDepth;
            for (TXmlNode* header : group->ChildElements(u"Header"))
                Band(header, groupDepth);
        }
        Band(data, groupDepth);
        // Each detail band is laid out whole, with its own headers, groups and footers, before any
        // group footer of this band.
        for (TXmlNode* detail : data->ChildElements(u"Data"))
            Data(detail, groupDepth + 1);
        for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
            for (TXmlNode* footer : (*group)->ChildElements(u"Footer"))
                Band(footer, groupDepth);
            --groupDepth;
        }
        for (TXmlNode* footer : data->ChildElements(u"Footer"))
            Band(footer, depth);
    }

private:
    double top_ = 0;
};

} // namespace

// Each attribute falls back on its own, so a page with only Width="297" keeps the default height
// and margins.
TPageGeometry PageGeometry(const TXmlNode& page)
{
    const TTemplatePage defaults;
    return {QSizeF(Number(page, u"Width", defaults.size.width()),
                   Number(page, u"Height", defaults.size.height())),
            QMarginsF(Number(page, u"LeftMargin", defaults.margins.left()),
                      Number(page, u"TopMargin", defaults.margins.top()),
                      Number(page, u"RightMargin", defaults.margins.right()),
                      Number(page, u"BottomMargin", defaults.margins.bottom()))};
}

TAttributeValues PageAttributes(const TPageGeometry& geometry)
{
    return {{QStringLiteral("Width"), NumberText(geometry.size.width())},
            {QStringLiteral("Height"), NumberText(geometry.size.height())},
            {QStringLiteral("LeftMargin"), NumberText(geometry.margins.left())},
            {QStringLiteral("TopMargin"), NumberText(geometry.margins.top())},
            {QStringLiteral("RightMargin"), NumberText(geometry.margins.right())},
            {QStringLiteral("BottomMargin"), NumberText(geometry.margins.bottom())}};
}

double BandHeight(const TXmlNode& band)
{
    return Number(band, u"Height", 0);
}

QLineF LineOf(const TXmlNode& line)
{
    return QLineF(Number(line, u"X1", 0), Number(line, u"Y1", 0), Number(line, u"X2", 0),
                  Number(line, u"Y2", 0));
}

QRectF ObjectRect(const TXmlNode& object)
{
    if (object.IsElement(u"Line")) {
        const QLineF line = LineOf(object);
        // A line from (50,10) to (20,30) gives the box at x 20, y 10, width 30, height 20.
        return QRectF(line.p1(), line.p2()).normalized();
    }
    return QRectF(Number(object, u"Left", 0), Number(object, u"Top", 0),
                  Number(object, u"Width", 0), Number(object, u"Height", 0));
}

TAttributeValues ObjectRectAttributes(const TXmlNode& object, const QRectF& rect)
{
    if (object.IsElement(u"Line")) {
        // A line from (50,10) to (20,30) runs right to left and downward; given the box
        // (0,0,40,20) it becomes X1=40, Y1=0, X2=0, Y2=20.
        const QLineF line = LineOf(object);
        const bool leftToRight = line.x1() <= line.x2();
        const bool topToBottom = line.y1() <= line.y2();
        return {{QStringLiteral("X1"), NumberText(leftToRight ? rect.left() : rect.right())},
                {QStringLiteral("Y1"), NumberText(topToBottom ? rect.top() : rect.bottom())},
                {QStringLiteral("X2"), NumberText(leftToRight ? rect.right() : rect.left())},
                {QStringLiteral("Y2"), NumberText(topToBottom ? rect.bottom() : rect.top())}};
    }
    // A negative width or height is written as 0, while Left and Top are written as given.
    return {{QStringLiteral("Left"), NumberText(rect.left())},
            {QStringLiteral("Top"), NumberText(rect.top())},
            {QStringLiteral("Width"), NumberText(std::max(0.0, rect.width()))},
            {QStringLiteral("Height"), NumberText(std::max(0.0, rect.height()))}};
}

// Tops are counted from 0; only the named section elements are placed, and any other child of the
// page is skipped.
std::vector<TPlacedBand> PlacedBands(const TXmlNode& page)
{
    TBandPlacer placer;
    for (TXmlNode* band : page.ChildElements(u"PageHeader"))
        placer.Band(band, 0);
    for (TXmlNode* band : page.ChildElements(u"ColumnHeader"))
        placer.Band(band, 0);
    // Plain bands and data bands are placed in the order they are written, interleaved, between
    // the column headers and the column footers.
    for (TXmlNode* band : page.ChildElements()) {
        if (band->IsElement(u"Band"))
            placer.Band(band, 0);
        else if (band->IsElement(u"Data"))
            placer.Data(band, 0);
    }
    for (TXmlNode* band : page.ChildElements(u"ColumnFooter"))
        placer.Band(band, 0);
    for (TXmlNode* band : page.ChildElements(u"PageFooter"))
        placer.Band(band, 0);
    return placer.placed;
}

// For the span [10,30] against the single span (32,50) with reach 3, the candidate shifts are 22,
// 40, 2 and 20, so the result is 2. On a tie the first one found is kept, since only a strictly
// smaller shift replaces it, and an empty `others` gives nothing.
std::optional<double> EdgeSnap(double low, double high,
                               const std::vector<std::pair<double, double>>& others, double reach)
{
    std::optional<double> best;
    for (const auto& [otherLow, otherHigh] : others) {
        for (const double end : {low, high}) {
            for (const double target : {otherLow, otherHigh}) {
                const double shift = target - end;
                if (std::abs(shift) <= reach && (!best || std::abs(shift) < std::abs(*best)))
                    best = shift;
            }
        }
    }
    return best;
}
