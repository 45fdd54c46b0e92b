/*
 * Reads and adds the template's variables and data sets and builds or rewrites field placeholders
 * in texts. Variables and data sets are direct children of the Report root, and new ones are
 * placed so that variables come first, then data sets, then pages. Every change goes through a
 * TCommand: AddVariable and AddDataSet wrap InsertElements, SetDisplayFormat builds its own
 * TEditCommand of node edits. Placeholders are read with TPlaceholderText, whose source, written
 * and format parts drive both DisplayFormatOf and SetDisplayFormat.
 */
#include "TemplateData.h"

#include "EditCommand.h"
#include "Placeholders.h"
#include "TfrxResources.h"

namespace {

// Requires a non-empty list whose last element has a parent. Returns the element after it, or null
// when it is last, which means append.
TXmlNode* After(const std::vector<TXmlNode*>& elements)
{
    const TXmlNode* last = elements.back();
    const std::vector<TXmlNode*> siblings = last->Parent()->ChildElements();
    const auto at = std::ranges::find(siblings, last);
    return at + 1 == siblings.end() ? nullptr : *(at + 1);
}

TXmlNode* FirstOf(const TTemplateDocument& document, QStringView name)
{
    // Assumes the document has a Report root.
    const std::vector<TXmlNode*> found = document.Report()->ChildElements(name);
    return found.empty() ? nullptr : found.front();
}

} // namespace

std::vector<TXmlNode*> VariableElements(const TTemplateDocument& document)
{
    return document.Report()->ChildElements(u"Variable");
}

std::vector<TXmlNode*> DataSetElements(const TTemplateDocument& document)
{
    return document.Report()->ChildElements(u"DataSet");
}

TXmlNode* FindDataSet(const TTemplateDocument& document, const QString& name)
{
    for (TXmlNode* dataSet : DataSetElements(document)) {
        // Name matching ignores case, as UnusedName does; a DataSet without Name matches only an
        // empty name.
        if (dataSet->Attribute(u"Name").value_or(QString()).compare(name, Qt::CaseInsensitive) == 0)
            return dataSet;
    }
    return nullptr;
}

QString UnusedName(const std::vector<TXmlNode*>& elements, const QString& stem)
{
    // Counts up from 1 with no limit; returns once a name is free. Example: with "Data1" and
    // "data2" taken, stem "Data" gives "Data3".
    for (int number = 1;; ++number) {
        const QString name = stem + QString::number(number);
        const bool used = std::ranges::any_of(elements, [&](const TXmlNode* element) {
            return element->Attribute(u"Name").value_or(QString()).compare(
                       name, Qt::CaseInsensitive) == 0;
        });
        if (!used)
            return name;
    }
}

TCommand AddVariable(TTemplateDocument& document, const QString& name, const QString& value)
{
    TXmlNode::Ptr variable = TXmlNode::Element(QStringLiteral("Variable"));
    variable->SetAttribute(QStringLiteral("Name"), name);
    variable->SetAttribute(QStringLiteral("Value"), value);
    const std::vector<TXmlNode*> variables = VariableElements(document);
    // Placement: after the last variable; else before the first data set; else before the first
    // page; else null, which leaves the place to InsertElements.
    TXmlNode* before = variables.empty() ? FirstOf(document, u"DataSet") : After(variables);
    if (variables.empty() && !before)
        before = FirstOf(document, u"Page");
    return InsertElements(document, *document.Report(), {variable}, before);
}

TCommand AddDataSet(TTemplateDocument& document, const QString& name, const QString& connection,
                    const QString& sql)
{
    TXmlNode::Ptr dataSet = TXmlNode::Element(QStringLiteral("DataSet"));
    dataSet->SetAttribute(QStringLiteral("Name"), name);
    dataSet->SetAttribute(QStringLiteral("Connection"), connection);
    // The query is kept as the element's text content; an empty query leaves the element empty.
    if (!sql.isEmpty())
        dataSet->AppendChild(TXmlNode::Make(TXmlNode::Kind::Text, {}, sql));
    const std::vector<TXmlNode*> dataSets = DataSetElements(document);
    // After the last data set, else before the first page.
    TXmlNode* before = dataSets.empty() ? FirstOf(document, u"Page") : After(dataSets);
    return InsertElements(document, *document.Report(), {dataSet}, before);
}

QStringList TotalFunctions()
{
    return {QString(),
            QStringLiteral("SUM"),
            QStringLiteral("AVG"),
            QStringLiteral("MIN"),
            QStringLiteral("MAX"),
            QStringLiteral("COUNT")};
}

QStringList DisplayFormats()
{
    return {QString(),
            QStringLiteral("0"),
            QStringLiteral("0.0"),
            QStringLiteral("0.00"),
            QStringLiteral("0.000"),
            QStringLiteral("#,##0"),
            QStringLiteral("#,##0.00"),
            QStringLiteral("dd.MM.yyyy"),
            QStringLiteral("dd.MM.yyyy HH:mm"),
            QStringLiteral("dd.MM.yyyy HH:mm:ss"),
            QStringLiteral("HH:mm"),
            QStringLiteral("HH:mm:ss"),
            QStringLiteral("HH"),
            QStringLiteral("MM.yyyy"),
            QStringLiteral("yyyy-MM-dd")};
}

QString FieldPlaceholder(const QString& field, const QString& total, const QString& format)
{
    QString expression = field;
    // COUNT takes no argument, so the field is dropped. Example: ("fact", "SUM", "0.0") gives
    // "[SUM(fact):0.0]"; ("fact", "COUNT", "") gives "[COUNT()]".
    if (total == u"COUNT")
        expression = QStringLiteral("COUNT()");
    else if (!total.isEmpty())
        expression = total + u'(' + field + u')';
    return u'[' + expression + (format.isEmpty() ? QString() : u':' + format) + u']';
}

std::optional<QString> DisplayFormatOf(const QString& text)
{
    std::optional<QString> format;
    const TPlaceholderText parsed(text);
    for (const TPlaceholderText::TPlaceholder& placeholder : parsed.Placeholders()) {
        // The first placeholder sets the format and any differing one gives nothing. A text with
        // no placeholder gives nothing too, since format was never set.
        if (format && *format != placeholder.format)
            return std::nullopt;
        format = placeholder.format;
    }
    return format;
}

TCommand SetDisplayFormat(TTemplateDocument& document, const std::vector<TXmlNode*>& texts,
                          const QString& format)
{
    std::vector<TNodeEdit> edits;
    for (TXmlNode* text : texts) {
        const QString before = text->Text();
        QString after = before;
        const TPlaceholderText parsed(before);
        // Each placeholder's written text is rebuilt from its source with the new format; replace
        // changes every occurrence, so repeated identical placeholders are rewritten alike.
        for (const TPlaceholderText::TPlaceholder& placeholder : parsed.Placeholders())
            after.replace(placeholder.written, u'[' + placeholder.source +
                                                   (format.isEmpty() ? QString() : u':' + format) +
                                                   u']');
        // Unchanged texts add no edits, so a text already in that format is left alone.
        if (after == before)
            continue;
        // The text's whole content is replaced by one text node, discarding any other child nodes
        // it had.
        for (const TXmlNode::Ptr& child : text->Children())
            edits.push_back(TNodeEdit::Remove(child));
        edits.push_back(
            TNodeEdit::Insert(text, 0, TXmlNode::Make(TXmlNode::Kind::Text, {}, after)));
    }
    // Null when no text changes, so no empty step is added.
    if (edits.empty())
        return nullptr;
    return std::make_unique<TEditCommand>(
        document, Localize(QStringLiteral("qr1483"), QStringLiteral("Формат")), std::move(edits));
}
