/*
 * Runs CheckTemplate on small templates that share one data band. Each faulty case must give
 * exactly one entry, which points at the faulty element and names the culprit in its message.
 * Valid placeholders, built-in names, totals and conditions must give none. Columns come from a
 * TColumnsLookup such as Hourly; without one, names are checked only where the band itself
 * declares its columns.
 */
#include "TemplateChecks.h"

#include "XmlText.h"

#include <gtest/gtest.h>

namespace {

// A page whose one data band and footer hold `objects` and `footer`.
QByteArray Template(const QByteArray& objects, const QByteArray& footer = {},
                    const QByteArray& band = "DataSet=\"Hourly\"")
{
    // The page is 100 wide with margins of 10 on each side, so a band is 80 wide. The data band is
    // 6 high and its footer 8, and the geometry cases below depend on these sizes.
    return "<Report>\n"
           "  <Variable Name=\"Shop\" Value=\"1\"/>\n"
           "  <DataSet Name=\"Hourly\" Connection=\"plant\">SELECT unit, fact FROM c</DataSet>\n"
           "  <Page Width=\"100\" Height=\"100\" LeftMargin=\"10\" RightMargin=\"10\">\n"
           "    <Data Height=\"6\" " +
           band +
           ">\n"
           "      " +
           objects +
           "\n"
           "      <Footer Height=\"8\">" +
           footer +
           "</Footer>\n"
           "    </Data>\n"
           "  </Page>\n"
           "</Report>\n";
}

// Answers only for the Hourly data set: unit is a text column and fact a number column. Every
// other name gets no columns.
const TColumnsLookup Hourly = [](const QString& name) -> std::optional<QList<TColumnInfo>> {
    if (name != u"Hourly")
        return std::nullopt;
    return QList<TColumnInfo>{{QStringLiteral("unit"), false}, {QStringLiteral("fact"), true}};
};

QString Text(const char* content,
             const char* place = "Left=\"0\" Top=\"0\" Width=\"20\" Height=\"6\"")
{
    return QStringLiteral("<Text %1>%2</Text>").arg(place, content);
}

TEST(TemplateChecks, EachFaultIsListedOnItsElement)
{
    const struct {
        const char* name;
        QByteArray xml;
        const char* element; // the element the entry names
        const char* says;    // a word of the entry
    } cases[] = {
        {"unknown data set", Template("", "", "DataSet=\"Daily\""), "Data", "no data set"},
        {"placeholder naming nothing", Template(Text("[shift]").toUtf8()), "Text", "shift"},
        {"unknown name in an expression", Template(Text("[fact * rate:0.0]").toUtf8()), "Text",
         "rate"},
        {"unknown name in a condition",
         Template(
             R"(<Text Left="0" Top="0" Width="9" Height="6" Condition="fact &lt; plan" ConditionBold="true">x</Text>)"),
         "Text", "plan"},
        {"placeholder that does not parse", Template(Text("[fact +]").toUtf8()), "Text",
         "[fact +]"},
        {"total over a text", Template("", Text("[SUM(unit)]").toUtf8()), "Text", "unit"},
        {"object beyond the right margin",
         Template(Text("[fact]", "Left=\"70\" Top=\"0\" Width=\"20.5\" Height=\"6\"").toUtf8()),
         "Text", "80"},
        {"object left of the band", Template("<Line X1=\"-1\" Y1=\"0\" X2=\"5\" Y2=\"0\"/>"),
         "Line", "80"},
        {"object over the band's lower edge",
         Template("<Shape Left=\"0\" Top=\"2\" Width=\"5\" Height=\"4.5\"/>"), "Shape", "6"},
        {"group over an unknown field",
         Template("<Group Field=\"shift\"><Header Height=\"5\"/></Group>"), "Group", "shift"},
        {"chart of an unknown field",
         Template(
             R"(<Chart Left="0" Top="0" Width="9" Height="6" Category="hour"><Series Field="fact"/></Chart>)"),
         "Chart", "hour"},
    };
    // Worked numbers: Left 70 + Width 20.5 = 90.5 runs past the band width of 80, so that entry
    // says 80. The shape's Top 2 + Height 4.5 = 6.5 runs past the band height of 6.
    for (const auto& c : cases) {
        const TTemplateDocument document(std::get<TXmlNode::Ptr>(ParseXml(c.xml)));
        const QList<TCheckEntry> entries = CheckTemplate(document, Hourly);
        // The ASSERT ends the test at the first miscount and prints the first message if there is
        // one, so entries[0] is never read from an empty list.
        ASSERT_EQ(entries.size(), 1)
            << c.name << ": " << (entries.isEmpty() ? "" : qPrintable(entries[0].message));
        ASSERT_NE(entries[0].element, nullptr) << c.name;
        EXPECT_EQ(entries[0].element->Name(), QString::fromUtf8(c.element)) << c.name;
        EXPECT_TRUE(entries[0].message.contains(QString::fromUtf8(c.says)))
            << c.name << ": " << qPrintable(entries[0].message);
    }
}

TEST(TemplateChecks, WhatTheEnginePrintsRightIsNotListed)
{
    // All of these must pass: columns, the variable Shop, the built-ins Line, Page, TotalPages and
    // Date with a format, a doubled bracket, a condition, and IIF with a quoted string. The line
    // also passes, running exactly from 0 to the band width 80 along the band's lower edge at 6.
    const QByteArray objects =
        Text("[unit] [fact:0.0] [Shop] [Line] [Page] of [TotalPages] [Date:dd.MM] [[not a name]")
            .toUtf8() +
        R"(<Text Left="20" Top="0" Width="60" Height="6" Condition="fact &lt; 2">[IIF(fact &gt; 1, unit, 'none')]</Text>)"
        R"(<Line X1="0" Y1="6" X2="80" Y2="6"/>)";
    // In the footer, SUM and AVG over numbers, COUNT with no argument and MAX over the text column
    // unit all pass, unlike SUM(unit).
    const QByteArray footer = Text("[SUM(fact)] [COUNT()] [MAX(unit)] [AVG(fact * 2)]").toUtf8();
    const TTemplateDocument document(std::get<TXmlNode::Ptr>(ParseXml(Template(objects, footer))));
    for (const TCheckEntry& entry : CheckTemplate(document, Hourly))
        ADD_FAILURE() << qPrintable(entry.message);
}

TEST(TemplateChecks, NamesAreNotCheckedWhereTheDataSetsColumnsAreNotKnown)
{
    const TTemplateDocument document(
        std::get<TXmlNode::Ptr>(ParseXml(Template(Text("[anything]").toUtf8()))));
    // With no lookup, [anything] passes, because the data set's columns are unknown.
    EXPECT_TRUE(CheckTemplate(document).isEmpty());
}

TEST(TemplateChecks, TheFieldsOfRowsInAVariableAreKnownFromTheirColumns)
{
    // The band takes its rows from the variable Shop and declares the columns unit and fact, so
    // [plan] is the one unknown name even without a lookup.
    const TTemplateDocument document(std::get<TXmlNode::Ptr>(ParseXml(
        Template(Text("[unit] [plan]").toUtf8(), {}, "Source=\"Shop\" Columns=\"unit;fact\""))));
    const QList<TCheckEntry> entries = CheckTemplate(document);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].message.contains(u"plan"));
}

} // namespace
