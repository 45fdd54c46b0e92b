/*
 * Exercises the template edit commands on one parsed report. Each case builds a TCommand and
 * pushes it onto a QUndoStack, which runs it. The test then undoes and redoes it, comparing the
 * document's XML text byte for byte with the text before and after. The fixture parses the same
 * report afresh each time and finds elements by name in document order. Further tests check that
 * commands sharing one gesture id merge into a single undo step, that bad XML and foreign paste
 * fragments are refused, that bands at either end cannot move, that the document signals each
 * change, and that new elements get their siblings' indentation.
 */
#include "EditCommand.h"

#include "TemplateEdits.h"

#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

// In document order the Text elements are: 0 the page header title, 1 "Unit" in the data header, 2
// "[unit]", 3 "[fact]" and 4 the footer's "[SUM(fact)]". The cases below pick them by these
// indexes. The XML comment must survive every edit, since the texts are compared exactly.
const QByteArray Daily = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report Name="Daily">
  <!-- the shop's daily output -->
  <Variable Name="Rows" Value="A;1|B;2"/>
  <Page Width="210" Height="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
    <PageHeader Height="10">
      <Text Left="0" Top="0" Width="100" Height="8" Bold="true">Daily report</Text>
    </PageHeader>
    <Data Height="6" Source="Rows" Columns="unit;fact">
      <Header Height="7"><Text Left="0" Top="0" Width="40" Height="6">Unit</Text></Header>
      <Text Left="0" Top="0" Width="40" Height="6">[unit]</Text>
      <Text Left="40" Top="0" Width="30" Height="6" Align="Right">[fact]</Text>
      <Line X1="0" Y1="6" X2="70" Y2="6"/>
      <Footer Height="8">
        <Text Left="40" Top="0" Width="30" Height="6">[SUM(fact)]</Text>
      </Footer>
    </Data>
    <Band Height="12"/>
  </Page>
</Report>
)";

struct TFixture {
    // If the report fails to parse, std::get throws, so every test here relies on Daily being
    // valid.
    TTemplateDocument document{std::get<TXmlNode::Ptr>(ParseXml(Daily))};

    TXmlNode& Page() const { return *document.Pages().front(); }
    // Returns the index-th element with this name, searching from the document root; at() throws
    // if there are fewer matches.
    TXmlNode& Element(QStringView name, int index = 0) const
    {
        std::vector<TXmlNode*> found;
        Collect(document.Document(), name, found);
        return *found.at(static_cast<size_t>(index));
    }

private:
    // Depth first: a parent is listed before its descendants, and siblings keep their order.
    static void Collect(const TXmlNode& node, QStringView name, std::vector<TXmlNode*>& found)
    {
        for (const TXmlNode::Ptr& child : node.Children()) {
            if (child->IsElement(name))
                found.push_back(child.get());
            Collect(*child, name, found);
        }
    }
};

// Makes a detached Text object at the given left edge, with top 1, width 20 and height 5, holding
// the given text.
TXmlNode::Ptr NewText(double left, const QString& text)
{
    TXmlNode::Ptr element = TXmlNode::Element(QStringLiteral("Text"));
    for (const auto& [name, value] : TAttributeValues{
             {"Left", QString::number(left)}, {"Top", "1"}, {"Width", "20"}, {"Height", "5"}})
        element->SetAttribute(name, value);
    element->AppendChild(TXmlNode::Make(TXmlNode::Kind::Text, {}, text));
    return element;
}

// Records a test failure when the factory returned a TXmlError, and then returns nullptr.
TCommand Unwrap(std::variant<TCommand, TXmlError> made)
{
    EXPECT_TRUE(std::holds_alternative<TCommand>(made));
    return std::holds_alternative<TCommand>(made) ? std::get<TCommand>(std::move(made)) : nullptr;
}

struct TCase {
    const char* name;
    std::function<TCommand(TFixture&)> make;
    // What the step must have done, seen in the document after it.
    std::function<void(TFixture&)> expect;
    // Cases set to false are not passed through the report engine's reading of the template.
    bool engineReads = true; // false: the step leaves something for the user to fill in
};

const TCase Cases[] = {
    {"insert several objects",
     [](TFixture& f) {
         // Both new objects go into the band that starts with no children.
         return InsertElements(f.document, f.Element(u"Band"),
                               {NewText(0, QStringLiteral("a")), NewText(30, QStringLiteral("b"))});
     },
     [](TFixture& f) {
         EXPECT_EQ(f.Element(u"Band").ChildElements(u"Text").size(), 2u);
     }},
    {"insert an object beside others of a data band",
     [](TFixture& f) {
         // The Data band's children are Header, Text, Text and Line, then Footer. The new object
         // lands at index 4, after the other objects but before the Footer, which moves to index
         // 5.
         return InsertElements(f.document, f.Element(u"Data"), {NewText(70, "[unit]")});
     },
     [](TFixture& f) {
         EXPECT_EQ(f.Element(u"Data").ChildElements().at(4)->Text(), u"[unit]");
         EXPECT_TRUE(f.Element(u"Data").ChildElements().at(5)->IsElement(u"Footer"));
     }},
    {"delete objects and a band holding one of them",
     [](TFixture& f) {
         // The Footer is deleted together with its own Text (index 4), and undo must still bring
         // back both in place.
         return DeleteElements(
             f.document, {&f.Element(u"Line"), &f.Element(u"Footer"), &f.Element(u"Text", 4)});
     },
     [](TFixture& f) {
         EXPECT_TRUE(f.Element(u"Data").ChildElements(u"Line").empty());
         EXPECT_TRUE(f.Element(u"Data").ChildElements(u"Footer").empty());
     }},
    {"move several objects",
     [](TFixture& f) {
         // Text 2 moves from (0, 0) to (2.5, -1), so a negative top is kept. The line moves from
         // (0,6)-(70,6) to (2.5,5)-(72.5,5).
         return MoveObjects(f.document, {&f.Element(u"Text", 2), &f.Element(u"Line")},
                            QPointF(2.5, -1));
     },
     [](TFixture& f) {
         EXPECT_EQ(ObjectRect(f.Element(u"Text", 2)), QRectF(2.5, -1, 40, 6));
         EXPECT_EQ(LineOf(f.Element(u"Line")), QLineF(2.5, 5, 72.5, 5));
     }},
    {"resize an object and a line",
     [](TFixture& f) {
         // A line takes its rectangle as its two ends: (0, 5, 50, 0) gives the line from (0,5) to
         // (50,5).
         return SetObjectRects(f.document, {{&f.Element(u"Text", 3), QRectF(41, 0.5, 20, 5)},
                                            {&f.Element(u"Line"), QRectF(0, 5, 50, 0)}});
     },
     [](TFixture& f) {
         EXPECT_EQ(ObjectRect(f.Element(u"Text", 3)), QRectF(41, 0.5, 20, 5));
         EXPECT_EQ(LineOf(f.Element(u"Line")), QLineF(0, 5, 50, 5));
     }},
    {"set a property of several objects, new to one",
     [](TFixture& f) {
         // Text 2 has no Align yet and Text 3 has Right; undo must drop the new attribute from one
         // and restore Right on the other.
         return SetAttribute(f.document, {&f.Element(u"Text", 2), &f.Element(u"Text", 3)},
                             QStringLiteral("Align"), QStringLiteral("Center"));
     },
     [](TFixture& f) {
         EXPECT_EQ(f.Element(u"Text", 2).Attribute(u"Align"), u"Center");
         EXPECT_EQ(f.Element(u"Text", 3).Attribute(u"Align"), u"Center");
     }},
    {"remove a property",
     [](TFixture& f) {
         // std::nullopt removes the attribute, after which Attribute returns an empty optional.
         return SetAttribute(f.document, {&f.Element(u"Text")}, QStringLiteral("Bold"),
                             std::nullopt);
     },
     [](TFixture& f) {
         EXPECT_FALSE(f.Element(u"Text").Attribute(u"Bold"));
     }},
    {"edit a text",
     [](TFixture& f) {
         // The '<' has to be escaped in the XML and still read back as the same text.
         return SetElementText(f.document, f.Element(u"Text", 2), QStringLiteral("[unit] <x>"));
     },
     [](TFixture& f) {
         EXPECT_EQ(f.Element(u"Text", 2).Text(), u"[unit] <x>");
     }},
    {"add a page footer where it belongs",
     [](TFixture& f) { return AddBand(f.document, f.Page(), QStringLiteral("PageFooter"), 9); },
     [](TFixture& f) {
         // The page footer goes after every band, including the last plain Band.
         EXPECT_TRUE(f.Page().ChildElements().back()->IsElement(u"PageFooter"));
     }},
    {"add a column header after the page header",
     [](TFixture& f) { return AddBand(f.document, f.Page(), QStringLiteral("ColumnHeader"), 5); },
     [](TFixture& f) {
         // The column header goes at index 1, between the page header and the Data band.
         EXPECT_TRUE(f.Page().ChildElements().at(1)->IsElement(u"ColumnHeader"));
     }},
    {"add a group to a data band",
     [](TFixture& f) {
         return AddBand(f.document, f.Element(u"Data"), QStringLiteral("Group"), 0);
     },
     [](TFixture& f) {
         // The group goes right after the data band's Header.
         EXPECT_TRUE(f.Element(u"Data").ChildElements().at(1)->IsElement(u"Group"));
     },
     false},
    {"add a child to an empty band",
     [](TFixture& f) {
         return AddBand(f.document, f.Element(u"Band"), QStringLiteral("Child"), 4);
     },
     [](TFixture& f) {
         // The band's height is given as 4 and is read back through BandHeight.
         EXPECT_EQ(BandHeight(f.Element(u"Child")), 4);
     }},
    {"remove a band",
     [](TFixture& f) { return DeleteElements(f.document, {&f.Element(u"PageHeader")}); },
     [](TFixture& f) {
         EXPECT_TRUE(f.Page().ChildElements(u"PageHeader").empty());
     }},
    {"move a band up", [](TFixture& f) { return MoveBand(f.document, f.Element(u"Band"), -1); },
     [](TFixture& f) {
         // The Band moves from index 2 to index 1, changing places with Data.
         EXPECT_TRUE(f.Page().ChildElements().at(1)->IsElement(u"Band"));
     }},
    {"move a band down",
     [](TFixture& f) { return MoveBand(f.document, f.Element(u"PageHeader"), 1); },
     [](TFixture& f) {
         // The page header moves from index 0 to 1.
         EXPECT_TRUE(f.Page().ChildElements().at(1)->IsElement(u"PageHeader"));
     }},
    {"resize a band",
     [](TFixture& f) { return SetBandHeight(f.document, f.Element(u"Header"), 9.5); },
     [](TFixture& f) {
         EXPECT_EQ(BandHeight(f.Element(u"Header")), 9.5);
     }},
    {"paper and margins",
     [](TFixture& f) {
         // The margins are given as left, top, right, bottom.
         return SetPageGeometry(f.document, f.Page(), {QSizeF(148, 210), QMarginsF(5, 6, 7, 8)});
     },
     [](TFixture& f) {
         EXPECT_EQ(PageGeometry(f.Page()).size, QSizeF(148, 210));
         EXPECT_EQ(PageGeometry(f.Page()).margins, QMarginsF(5, 6, 7, 8));
     }},
    {"landscape", [](TFixture& f) { return SetOrientation(f.document, f.Page(), true); },
     [](TFixture& f) {
         // Landscape swaps width and height, from 210 by 297 to 297 by 210.
         EXPECT_EQ(PageGeometry(f.Page()).size, QSizeF(297, 210));
     }},
    {"replace the whole XML",
     [](TFixture& f) {
         // The whole tree is replaced by a report with a single page 100 wide.
         return Unwrap(ReplaceXml(f.document, "<Report>\n  <Page Width=\"100\"/>\n</Report>\n"));
     },
     [](TFixture& f) {
         EXPECT_EQ(PageGeometry(f.Page()).size.width(), 100);
     }},
    {"paste objects copied from another band",
     [](TFixture& f) {
         // The copied objects are Text 2 and the Line; pasted into the empty Band they keep that
         // order.
         const QByteArray copied = CopyObjects({&f.Element(u"Text", 2), &f.Element(u"Line")});
         return Unwrap(PasteObjects(f.document, f.Element(u"Band"), copied));
     },
     [](TFixture& f) {
         EXPECT_EQ(f.Element(u"Band").ChildElements().size(), 2u);
         EXPECT_EQ(f.Element(u"Band").ChildElements().front()->Text(), u"[unit]");
     }},
};

// Each step, done, undone and redone in every order, leaves the text exactly
// as it was before or after it.
TEST(EditCommand, EveryStepUndoesAndRedoesToTheExactText)
{
    // These are the steps taken after the push: 'u' is undo and 'r' is redo.
    const std::vector<std::vector<char>> sequences{
        {'u'}, {'u', 'r'}, {'u', 'r', 'u'}, {'u', 'r', 'u', 'r'}};
    for (const TCase& c : Cases) {
        for (const std::vector<char>& sequence : sequences) {
            // Each case and each sequence gets a freshly parsed document, so no case sees
            // another's edits.
            TFixture f;
            QUndoStack stack;
            const QByteArray before = f.document.Xml();
            // push runs the command and takes ownership of it, hence release().
            stack.push(c.make(f).release());
            const QByteArray after = f.document.Xml();
            // Every case must change the text; otherwise the undo and redo checks would prove
            // nothing.
            EXPECT_NE(after, before) << c.name;
            c.expect(f);
            if (c.engineReads) {
                // The report engine must be able to read the edited template; the XML is printed
                // if it cannot.
                EXPECT_NO_THROW((void)f.document.Template()) << c.name << "\n" << after.constData();
            }
            for (const char step : sequence) {
                step == 'u' ? stack.undo() : stack.redo();
                // After an undo the text must equal the text before the step; after a redo, the
                // text after it.
                EXPECT_EQ(f.document.Xml(), step == 'u' ? before : after) << c.name;
            }
        }
    }
}

// All steps in a row, then all undone: the document as opened.
TEST(EditCommand, AHistoryOfStepsUndoesToTheDocumentAsOpened)
{
    TFixture f;
    QUndoStack stack;
    // texts[0] is the document as opened, followed by one text per pushed step.
    std::vector<QByteArray> texts{f.document.Xml()};
    for (const TCase& c : Cases) {
        const QByteArray name(c.name);
        // Later steps need the elements these take away.
        if (name.startsWith("replace") || name.startsWith("delete") || name == "remove a band")
            continue;
        // All the steps run on the same document, one after another.
        stack.push(c.make(f).release());
        texts.push_back(f.document.Xml());
    }
    // Starts at the second-to-last text, because the first undo returns to the state before the
    // last step.
    for (auto text = texts.rbegin() + 1; text != texts.rend(); ++text) {
        stack.undo();
        EXPECT_EQ(f.document.Xml(), *text);
    }
    // Redoing in order then steps forward through each text again.
    for (auto text = texts.begin() + 1; text != texts.end(); ++text) {
        stack.redo();
        EXPECT_EQ(f.document.Xml(), *text);
    }
}

TEST(EditCommand, ADragIsOneStep)
{
    TFixture f;
    QUndoStack stack;
    const QByteArray before = f.document.Xml();
    TXmlNode* text = &f.Element(u"Text", 2);
    // Every command made with this gesture id merges into one undo step.
    const int drag = NewGesture();
    for (int step = 0; step < 5; ++step)
        stack.push(
            MoveObjects(f.document, {text, &f.Element(u"Line")}, QPointF(1, 0.5), drag).release());
    stack.push(SetObjectRects(f.document, {{text, QRectF(9, 9, 9, 9)}}, drag).release());
    EXPECT_EQ(stack.count(), 1);
    const QByteArray dragged = f.document.Xml();
    // Five moves of (1, 0.5) take the line from (0,6)-(70,6) to (5,8.5)-(75,8.5). The last resize
    // touched only the text.
    EXPECT_EQ(LineOf(f.Element(u"Line")), QLineF(5, 8.5, 75, 8.5));
    stack.undo();
    // One undo takes back the whole drag, the resize included.
    EXPECT_EQ(f.document.Xml(), before);
    stack.redo();
    EXPECT_EQ(f.document.Xml(), dragged);

    // The next drag is a step of its own.
    stack.push(MoveObjects(f.document, {text}, QPointF(1, 0), NewGesture()).release());
    // A new gesture id starts its own step, so undoing it returns to the dragged text.
    EXPECT_EQ(stack.count(), 2);
    stack.undo();
    EXPECT_EQ(f.document.Xml(), dragged);
}

TEST(EditCommand, XmlThatDoesNotParseIsRefusedWithItsPlaceAndChangesNothing)
{
    TFixture f;
    const QByteArray before = f.document.Xml();
    const struct {
        QByteArray xml;
        qint64 line;
    } cases[] = {
        {"<Report>\n  <Page>\n</Report>", 3},
        {"<Report>\n  <Page Width=\"1\"/>\n</Report>\n<Report/>", 4},
        {"<Page/>", 1},
    };
    for (const auto& c : cases) {
        auto made = ReplaceXml(f.document, c.xml);
        ASSERT_TRUE(std::holds_alternative<TXmlError>(made)) << c.xml.constData();
        EXPECT_EQ(std::get<TXmlError>(made).line, c.line) << c.xml.constData();
        EXPECT_GT(std::get<TXmlError>(made).column, 0);
        // A refused replacement leaves the document exactly as it was.
        EXPECT_EQ(f.document.Xml(), before);
    }
}

TEST(EditCommand, PasteTakesOnlyObjectsOfOurs)
{
    TFixture f;
    // Refused are a wrapper holding a page rather than objects, an object without the wrapper, and
    // text that is not XML.
    for (const QByteArray& fragment : {QByteArray("<TaskvaneObjects><Page/></TaskvaneObjects>"),
                                       QByteArray("<Text/>"), QByteArray("plain text")}) {
        EXPECT_TRUE(std::holds_alternative<TXmlError>(
            PasteObjects(f.document, f.Element(u"Band"), fragment)))
            << fragment.constData();
    }
}

TEST(EditCommand, ABandAlreadyFirstOrLastMovesNowhere)
{
    TFixture f;
    // A move that cannot happen gives nullptr instead of a command. The page header is first on
    // the page, the Band is last, and the Header is first in its Data band.
    EXPECT_EQ(MoveBand(f.document, f.Element(u"PageHeader"), -1), nullptr);
    EXPECT_EQ(MoveBand(f.document, f.Element(u"Band"), 1), nullptr);
    EXPECT_EQ(MoveBand(f.document, f.Element(u"Header"), -1), nullptr);
}

TEST(EditCommand, TheDocumentTellsOfEveryChangeDoneOrUndone)
{
    TFixture f;
    QUndoStack stack;
    int changes = 0;
    QObject::connect(&f.document, &TTemplateDocument::Changed, [&] { ++changes; });
    stack.push(SetBandHeight(f.document, f.Element(u"Band"), 20).release());
    stack.undo();
    // One Changed for the push and one for the undo.
    EXPECT_EQ(changes, 2);
}

} // namespace

namespace {

// The XML tab shows what the steps write: each new element on a line of its
// own, indented like its siblings.
TEST(EditCommand, NewElementsAreWrittenIndentedLikeTheirSiblings)
{
    TFixture f;
    QUndoStack stack;
    // Adds a Child band to the Band, then a Text into that Child, then a Text into the Band
    // itself.
    stack.push(AddBand(f.document, f.Element(u"Band"), QStringLiteral("Child"), 4).release());
    stack.push(InsertElements(f.document, f.Element(u"Child"), {NewText(0, QStringLiteral("a"))})
                   .release());
    stack.push(InsertElements(f.document, f.Element(u"Band"), {NewText(5, QStringLiteral("b"))})
                   .release());
    const QByteArray xml = f.document.Xml();
    // Each level indents by two spaces. The Band's new Text is written before its Child band, and
    // the Band, empty at first, now spans several lines.
    EXPECT_TRUE(
        xml.contains("    <Band Height=\"12\">\n"
                     "      <Text Left=\"5\" Top=\"1\" Width=\"20\" Height=\"5\">b</Text>\n"
                     "      <Child Height=\"4\">\n"
                     "        <Text Left=\"0\" Top=\"1\" Width=\"20\" Height=\"5\">a</Text>\n"
                     "      </Child>\n"
                     "    </Band>\n"))
        << xml.constData();
}

} // namespace
