#include "XmlText.h"

#include <gtest/gtest.h>

namespace {

TXmlNode::Ptr Parse(const QByteArray& xml)
{
    auto parsed = ParseXml(xml);
    EXPECT_TRUE(std::holds_alternative<TXmlNode::Ptr>(parsed)) << xml.constData();
    return std::holds_alternative<TXmlNode::Ptr>(parsed) ? std::get<TXmlNode::Ptr>(parsed)
                                                         : TXmlNode::Make(TXmlNode::Kind::Document);
}

TEST(XmlText, WritesBackWhatItReadAsItWasWritten)
{
    // Comments, instructions, CDATA, blanks and the order of attributes, also
    // of attributes no reader of ours knows.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- made by hand -->\n"
        "<?taskvane keep?>\n"
        "<Report Zeta=\"1\" Name=\"Daily\" Alpha=\"a &amp; &lt;b&gt; &quot;c&quot;\">\n"
        "  <!-- the page -->\n"
        "  <Page Width=\"210\">\n"
        "    <Band Height=\"5\"><Text Left=\"0\" Top=\"0\" Width=\"9\" "
        "Height=\"5\">a &lt; b\ttab</Text></Band>\n"
        "    <DataSet><![CDATA[SELECT 1 WHERE a < b]]></DataSet>\n"
        "  </Page>\n"
        "</Report>\n";
    EXPECT_EQ(WriteXml(*Parse(xml)), xml);
}

TEST(XmlText, AttributeValuesSurviveWhatTheirTextMustEscape)
{
    const QString value = QStringLiteral("line 1\nline 2\t\"quoted\" & <tagged> ' \r");
    TXmlNode::Ptr document = TXmlNode::Make(TXmlNode::Kind::Document);
    TXmlNode::Ptr root = TXmlNode::Element(QStringLiteral("Report"));
    root->SetAttribute(QStringLiteral("Value"), value);
    document->AppendChild(root);
    const TXmlNode::Ptr read = Parse(WriteXml(*document));
    EXPECT_EQ(read->ChildElements().front()->Attribute(u"Value"), value);
}

TEST(XmlText, TextThatIsNoXmlGivesItsLineAndColumn)
{
    const struct {
        const char* xml;
        qint64 line;
        qint64 column;
    } cases[] = {
        // Where the reader finds the fault: the end of the token it cannot take.
        {"<Report>\n  <Page>\n</Report>", 3, 9},
        {"<Report>\n  <Page Width=\"1\" Width=\"2\"/>\n</Report>", 2, 29},
        {"<Report>\n</Report>\n<Second/>", 3, 9},
        {"  ", 1, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseXml(c.xml);
        ASSERT_TRUE(std::holds_alternative<TXmlError>(parsed)) << c.xml;
        const TXmlError& error = std::get<TXmlError>(parsed);
        EXPECT_EQ(error.line, c.line) << c.xml;
        EXPECT_EQ(error.column, c.column) << c.xml;
        EXPECT_FALSE(error.message.isEmpty());
    }
}

TEST(XmlText, ElementLinesAreThoseOfTheTextWritten)
{
    const TXmlNode::Ptr document = Parse("<Report>\n  <!-- a\n b -->\n  <Page/>\n</Report>");
    QHash<const TXmlNode*, qint64> lines;
    (void)WriteXml(*document, &lines);
    const TXmlNode* report = document->ChildElements().front();
    EXPECT_EQ(lines.value(report), 1);
    EXPECT_EQ(lines.value(report->ChildElements().front()), 4);
}

TEST(XmlText, EquivalenceIgnoresAttributeOrderAndBlanksOnly)
{
    const TXmlNode::Ptr a = Parse("<R a=\"1\" b=\"2\">\n  <P/>\n</R>");
    EXPECT_TRUE(Equivalent(*a, *Parse("<R b=\"2\" a=\"1\"><P/></R>")));
    EXPECT_FALSE(Equivalent(*a, *Parse("<R a=\"1\" b=\"3\"><P/></R>")));
    EXPECT_FALSE(Equivalent(*a, *Parse("<R a=\"1\" b=\"2\"><P/><!-- x --></R>")));
    EXPECT_FALSE(Equivalent(*a, *Parse("<R a=\"1\" b=\"2\"><Q/></R>")));
}

} // namespace
