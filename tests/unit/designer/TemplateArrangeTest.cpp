/*
 * Checks the arrange commands on three objects of one band. Each case aligns, resizes or spaces
 * them, reads back every object's box, and undoes to the exact XML. The text, being first in
 * document order, is the reference and keeps its own box in every case.
 */
#include "TemplateArrange.h"

#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Three objects of a band; the first selected is the one the others follow.
const QByteArray Band = R"(<Report>
  <Page>
    <Band Height="40">
      <Text Left="10" Top="2" Width="10" Height="6">a</Text>
      <Shape Left="0" Top="20" Width="20" Height="10"/>
      <Line X1="50" Y1="5" X2="60" Y2="5"/>
    </Band>
  </Page>
</Report>
)";

// A line's box has height 0. Under same height it gets 6, the text's height. For bottom, the text
// ends at 8, so the shape of height 10 moves to top -2 and the line to y 8. For right, edges line
// up at 20, so the line of width 10 starts at 10.
TEST(TemplateArrange, ObjectsLineUpWithTheFirst)
{
    using TMake = std::function<TCommand(TTemplateDocument&, const std::vector<TXmlNode*>&)>;
    const struct {
        const char* name;
        TMake make;
        QList<QRectF> boxes; // text, shape, line
    } cases[] = {
        {"left",
         [](auto& d, const auto& o) { return AlignObjects(d, o, TAlignment::Left); },
         {{10, 2, 10, 6}, {10, 20, 20, 10}, {10, 5, 10, 0}}},
        {"right",
         [](auto& d, const auto& o) { return AlignObjects(d, o, TAlignment::Right); },
         {{10, 2, 10, 6}, {0, 20, 20, 10}, {10, 5, 10, 0}}},
        {"top",
         [](auto& d, const auto& o) { return AlignObjects(d, o, TAlignment::Top); },
         {{10, 2, 10, 6}, {0, 2, 20, 10}, {50, 2, 10, 0}}},
        {"bottom",
         [](auto& d, const auto& o) { return AlignObjects(d, o, TAlignment::Bottom); },
         {{10, 2, 10, 6}, {0, -2, 20, 10}, {50, 8, 10, 0}}},
        {"centres across",
         [](auto& d, const auto& o) { return AlignObjects(d, o, TAlignment::HorizontalCentres); },
         {{10, 2, 10, 6}, {5, 20, 20, 10}, {10, 5, 10, 0}}},
        {"centres down",
         [](auto& d, const auto& o) { return AlignObjects(d, o, TAlignment::VerticalCentres); },
         {{10, 2, 10, 6}, {0, 0, 20, 10}, {50, 5, 10, 0}}},
        {"same width",
         [](auto& d, const auto& o) { return SameSize(d, o, Qt::Horizontal); },
         {{10, 2, 10, 6}, {0, 20, 10, 10}, {50, 5, 10, 0}}},
        {"same height",
         [](auto& d, const auto& o) { return SameSize(d, o, Qt::Vertical); },
         {{10, 2, 10, 6}, {0, 20, 20, 6}, {50, 5, 10, 6}}},
        // From 0 to 60 with 40 mm of objects: gaps of 10 mm.
        {"distributed across",
         [](auto& d, const auto& o) { return DistributeObjects(d, o, Qt::Horizontal); },
         {{30, 2, 10, 6}, {0, 20, 20, 10}, {50, 5, 10, 0}}},
        // From 2 to 30 with 16 mm of objects: gaps of 6 mm, the line's between.
        {"distributed down",
         [](auto& d, const auto& o) { return DistributeObjects(d, o, Qt::Vertical); },
         {{10, 2, 10, 6}, {0, 20, 20, 10}, {50, 14, 10, 0}}},
    };
    for (const auto& c : cases) {
        TTemplateDocument document(std::get<TXmlNode::Ptr>(ParseXml(Band)));
        // The objects are listed in document order (text, shape, line), so the text is the one the
        // others follow.
        const std::vector<TXmlNode*> objects =
            document.Pages().front()->ChildElements(u"Band").front()->ChildElements();
        QUndoStack stack;
        const QByteArray before = document.Xml();
        stack.push(c.make(document, objects).release());
        QList<QRectF> boxes;
        for (const TXmlNode* object : objects)
            boxes << ObjectRect(*object);
        EXPECT_EQ(boxes, c.boxes) << c.name;
        stack.undo();
        // Each command must undo to the exact text it started from.
        EXPECT_EQ(document.Xml(), before) << c.name;
    }
}

} // namespace
