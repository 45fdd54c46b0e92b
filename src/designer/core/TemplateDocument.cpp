/*
 * Holds the template's XML tree and answers the questions other parts ask of it. The report root
 * is the tree's first element and pages are its Page children. Serialised text comes from
 * WriteXml, and Template parses that text back with the engine's reader. The tree is replaced only
 * through SwapDocument.
 */
#include "TemplateDocument.h"

#include "ReportTemplateXml.h"
#include "XmlText.h"

#include <utility>

namespace {

TXmlNode::Ptr EmptyTemplate()
{
    // Fixed A4 page, 210 × 297 mm with 10 mm margins; std::get would throw if this literal failed
    // to parse.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Report>\n"
        "  <Page Width=\"210\" Height=\"297\" LeftMargin=\"10\" TopMargin=\"10\" "
        "RightMargin=\"10\" BottomMargin=\"10\"/>\n"
        "</Report>\n";
    return std::get<TXmlNode::Ptr>(ParseXml(xml));
}

} // namespace

TTemplateDocument::TTemplateDocument() : document_(EmptyTemplate())
{}

TTemplateDocument::TTemplateDocument(TXmlNode::Ptr document) : document_(std::move(document))
{}

TXmlNode* TTemplateDocument::Report() const
{
    const std::vector<TXmlNode*> roots = document_->ChildElements();
    // Null for a tree without an element.
    return roots.empty() ? nullptr : roots.front();
}

std::vector<TXmlNode*> TTemplateDocument::Pages() const
{
    TXmlNode* report = Report();
    return report ? report->ChildElements(u"Page") : std::vector<TXmlNode*>{};
}

QByteArray TTemplateDocument::Xml(QHash<const TXmlNode*, qint64>* lines) const
{
    return WriteXml(*document_, lines);
}

TReportTemplate TTemplateDocument::Template() const
{
    // Goes through text so the typed view is exactly what the engine would read from the saved
    // file.
    return ReadReportTemplate(Xml());
}

TXmlNode::Ptr TTemplateDocument::SwapDocument(TXmlNode::Ptr other)
{
    // Returns the old tree so the caller can hold it, for instance to swap it back.
    return std::exchange(document_, std::move(other));
}
