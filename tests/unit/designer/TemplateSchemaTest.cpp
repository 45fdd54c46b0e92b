#include "TemplateSchema.h"

#include "ReportError.h"
#include "ReportTemplateXml.h"
#include "XmlNode.h"

#include <gtest/gtest.h>

namespace {

// A value of the attribute's kind that the engine takes.
QString Sample(const TAttributeKind& kind)
{
    switch (kind.type) {
    case TAttributeKind::Type::Length:
    case TAttributeKind::Type::Number:
        return kind.name == u"Size" ? QStringLiteral("10") : QStringLiteral("1");
    case TAttributeKind::Type::Flag:
        return QStringLiteral("true");
    case TAttributeKind::Type::Colour:
        return QStringLiteral("#112233");
    case TAttributeKind::Type::Choice:
        return kind.choices.last();
    case TAttributeKind::Type::Text:
        break;
    }
    if (kind.name == u"DataSet")
        return QStringLiteral("Q");
    if (kind.name == u"Condition")
        return QStringLiteral("1 = 1");
    if (kind.name == u"Columns")
        return QStringLiteral("a;b");
    return QStringLiteral("V");
}

// The element with what it cannot be without, and the attribute to try.
QString Element(const QString& name, const TAttributeKind& kind)
{
    TXmlNode::Ptr element = TXmlNode::Element(name);
    const auto set = [&](const char* attribute, const char* value) {
        element->SetAttribute(QString::fromLatin1(attribute), QString::fromLatin1(value));
    };
    QString contents;
    if (name == u"Text" || name == u"Shape" || name == u"Picture" || name == u"Chart") {
        set("Left", "0");
        set("Top", "0");
        set("Width", "5");
        set("Height", "5");
    }
    if (name == u"Line") {
        set("X1", "0");
        set("Y1", "0");
        set("X2", "5");
        set("Y2", "0");
    }
    if (name == u"Text" && kind.name.startsWith(u"Condition"))
        set("Condition", "1 = 1");
    if (name == u"Chart") {
        set("Category", "a");
        contents = QStringLiteral("<Series Field=\"b\"/>");
    }
    if (!AttributeKindsOf(name).isEmpty() && AttributeKindsOf(name).front().name == u"Height")
        set("Height", "5");
    if (name == u"Data" && kind.name != u"DataSet" && kind.name != u"Source")
        kind.name == u"Columns" ? set("Source", "V") : set("RowCount", "1");
    if (name == u"Group")
        set("Field", "a");
    element->SetAttribute(kind.name, Sample(kind));
    QString attributes;
    for (const auto& [attribute, value] : element->Attributes())
        attributes += QStringLiteral(" %1=\"%2\"").arg(attribute, value);
    return QStringLiteral("<%1%2>%3</%1>").arg(name, attributes, contents);
}

// Where each element stands in a template.
QString Template(const QString& name, const QString& element)
{
    QString page;
    if (name == u"Header" || name == u"Footer" || name == u"Group" || name == u"Child")
        page = QStringLiteral("<Data Height=\"5\" RowCount=\"1\">%1</Data>").arg(element);
    else if (name == u"Data" || name == u"Band" || name.startsWith(u"Page") ||
             name.startsWith(u"Column"))
        page = element;
    else
        page = QStringLiteral("<Band Height=\"50\">%1</Band>").arg(element);
    return QStringLiteral("<Report><Variable Name=\"V\" Value=\"1;2\"/>"
                          "<DataSet Name=\"Q\" Connection=\"c\">SELECT 1</DataSet>"
                          "<Page>%1</Page></Report>")
        .arg(page);
}

// What the properties panel offers, the engine reads: no name misspelt, no
// word it would refuse.
TEST(TemplateSchema, EveryAttributeOfferedIsOneTheEngineReads)
{
    const QStringList elements{"Text",       "Line",       "Shape",        "Picture",      "Chart",
                               "PageHeader", "PageFooter", "ColumnHeader", "ColumnFooter", "Band",
                               "Data",       "Header",     "Footer",       "Child",        "Group"};
    for (const QString& name : elements) {
        ASSERT_FALSE(AttributeKindsOf(name).isEmpty()) << qPrintable(name);
        for (const TAttributeKind& kind : AttributeKindsOf(name)) {
            QList<TAttributeKind> tried{kind};
            for (const QString& choice : kind.choices)
                tried << TAttributeKind{kind.name, TAttributeKind::Type::Text, {choice}};
            for (const TAttributeKind& each : tried) {
                TAttributeKind sample = each;
                if (!each.choices.isEmpty())
                    sample.type = TAttributeKind::Type::Choice;
                const QString xml = Template(name, Element(name, sample));
                EXPECT_NO_THROW((void)ReadReportTemplate(xml.toUtf8())) << qPrintable(xml);
            }
        }
    }
    EXPECT_TRUE(AttributeKindsOf(QStringLiteral("Report")).isEmpty());
}

} // namespace
