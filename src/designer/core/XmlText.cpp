/*
 * Converts between XML bytes and TXmlNode trees. ReadDocument walks the QXmlStreamReader tokens,
 * keeps a pointer to the open element, and appends each element, text, comment, instruction or DTD
 * under it. ParseXml then rejects reader errors and documents that hold no element. TWriter walks
 * the tree back into text, escaping as it goes and counting newlines so that WriteXml can report
 * the line each element starts on.
 */
#include "XmlText.h"

#include "TfrxResources.h"

#include <QXmlStreamReader>

namespace {

TXmlNode::Ptr ReadDocument(QXmlStreamReader& reader)
{
    TXmlNode::Ptr document = TXmlNode::Make(TXmlNode::Kind::Document);
    // `current` follows the open element: a start tag descends into the new element, and an end
    // tag climbs back through Parent.
    TXmlNode* current = document.get();
    using Kind = TXmlNode::Kind;
    // The loop ends at the document's end or when an error stops the reader. The caller checks
    // hasError, so a partly built tree is never returned.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!reader.documentVersion().isEmpty())
                document->SetAttribute(QStringLiteral("version"),
                                       reader.documentVersion().toString());
            if (!reader.documentEncoding().isEmpty())
                document->SetAttribute(QStringLiteral("encoding"),
                                       reader.documentEncoding().toString());
            if (reader.isStandaloneDocument())
                document->SetAttribute(QStringLiteral("standalone"), QStringLiteral("yes"));
            break;
        case QXmlStreamReader::StartElement: {
            TXmlNode::Ptr element = TXmlNode::Element(reader.qualifiedName().toString());
            // The reader reports namespace declarations apart from the attributes. They are put
            // back as xmlns attributes, ahead of the others, so that they are written out again.
            for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations()) {
                const QString name = ns.prefix().isEmpty()
                                         ? QStringLiteral("xmlns")
                                         : QStringLiteral("xmlns:") + ns.prefix().toString();
                element->SetAttribute(name, ns.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                // Attributes the reader filled in from a DTD default are left out, so saving adds
                // none the file did not have.
                if (!attribute.isDefault())
                    element->SetAttribute(attribute.qualifiedName().toString(),
                                          attribute.value().toString());
            }
            TXmlNode* raw = element.get();
            current->AppendChild(std::move(element));
            current = raw;
            break;
        }
        case QXmlStreamReader::EndElement:
            current = current->Parent();
            break;
        // Whitespace between elements arrives here as well, so blank text nodes keep the original
        // layout.
        case QXmlStreamReader::Characters:
            current->AppendChild(TXmlNode::Make(reader.isCDATA() ? Kind::CData : Kind::Text, {},
                                                reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            current->AppendChild(TXmlNode::Make(Kind::Comment, {}, reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            current->AppendChild(TXmlNode::Make(Kind::ProcessingInstruction,
                                                reader.processingInstructionTarget().toString(),
                                                reader.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::DTD:
            current->AppendChild(TXmlNode::Make(Kind::Dtd, {}, reader.text().toString()));
            break;
        default:
            break;
        }
    }
    return document;
}

// In attributes, quotes, newlines and tabs become character references. Attributes are written in
// double quotes, and a parser turns raw newlines and tabs in them into spaces. Carriage returns
// are always referenced, because parsers turn them into line feeds. For example, an attribute
// holding a"b followed by a newline is written as a&quot;b&#10;.
QString Escaped(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += u"&amp;";
            break;
        case '<':
            out += u"&lt;";
            break;
        case '>':
            out += u"&gt;";
            break;
        case '"':
            out += attribute ? u"&quot;" : u"\"";
            break;
        case '\n':
            out += attribute ? u"&#10;" : u"\n";
            break;
        case '\r':
            out += u"&#13;";
            break;
        case '\t':
            out += attribute ? u"&#9;" : u"\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

class TWriter {
public:
    explicit TWriter(QHash<const TXmlNode*, qint64>* lines) : lines_(lines) {}

    void Node(const TXmlNode& node)
    {
        using Kind = TXmlNode::Kind;
        switch (node.NodeKind()) {
        // The document node writes nothing here; Document writes the declaration and the top-level
        // children.
        case Kind::Document:
            break;
        case Kind::Element:
            Element(node);
            break;
        case Kind::Text:
            Put(Escaped(node.Value(), false));
            break;
        // CDATA and comment texts are written unescaped, just as they were read.
        case Kind::CData:
            Put(QStringLiteral("<![CDATA[") + node.Value() + QStringLiteral("]]>"));
            break;
        case Kind::Comment:
            Put(QStringLiteral("<!--") + node.Value() + QStringLiteral("-->"));
            break;
        case Kind::ProcessingInstruction:
            // A space separates the target from the data only when there is data, so <?target?> is
            // written back unchanged.
            Put(QStringLiteral("<?") + node.Name() +
                (node.Value().isEmpty() ? QString() : QStringLiteral(" ") + node.Value()) +
                QStringLiteral("?>"));
            break;
        case Kind::Dtd:
            Put(node.Value());
            break;
        }
    }

    void Document(const TXmlNode& document)
    {
        // No declaration is written when the document read had none. A standalone attribute of any
        // value is written as yes.
        if (const std::optional<QString> version = document.Attribute(u"version")) {
            QString declaration = QStringLiteral("<?xml version=\"%1\"").arg(*version);
            if (document.Attribute(u"encoding"))
                declaration += QStringLiteral(" encoding=\"%1\"").arg(EncodingWord(document));
            if (document.Attribute(u"standalone"))
                declaration += QStringLiteral(" standalone=\"yes\"");
            Put(declaration + QStringLiteral("?>\n"));
        }
        // The reader gives no blanks outside the root element: one line each.
        for (const TXmlNode::Ptr& child : document.Children()) {
            if (child->IsBlank())
                continue;
            Node(*child);
            Put(QStringLiteral("\n"));
        }
    }

    QByteArray Result() const { return out_.toUtf8(); }

private:
    // What is written is UTF-8, whatever the file read declared.
    static QString EncodingWord(const TXmlNode& document)
    {
        // Document checks that an encoding exists before calling this. A declared utf-8 keeps its
        // spelling in any letter case. Any other encoding, such as ISO-8859-1, becomes UTF-8 to
        // match the bytes that Result produces.
        const QString declared = *document.Attribute(u"encoding");
        return declared.compare(u"utf-8", Qt::CaseInsensitive) == 0 ? declared
                                                                    : QStringLiteral("UTF-8");
    }

    void Element(const TXmlNode& node)
    {
        if (lines_)
            lines_->insert(&node, line_);
        QString start = QStringLiteral("<") + node.Name();
        for (const TXmlNode::TAttribute& attribute : node.Attributes())
            start +=
                QStringLiteral(" %1=\"%2\"").arg(attribute.first, Escaped(attribute.second, true));
        // Only an element with no children at all is written self-closing. One that holds just a
        // blank text keeps separate start and end tags.
        if (node.Children().empty()) {
            Put(start + QStringLiteral("/>"));
            return;
        }
        Put(start + QStringLiteral(">"));
        for (const TXmlNode::Ptr& child : node.Children())
            Node(*child);
        Put(QStringLiteral("</%1>").arg(node.Name()));
    }

    void Put(const QString& text)
    {
        // line_ starts at 1 and grows by each newline written, whether it belongs to the structure
        // or to text, comments or DTD contents.
        line_ += text.count(u'\n');
        out_ += text;
    }

    QHash<const TXmlNode*, qint64>* lines_;
    QString out_;
    qint64 line_ = 1;
};

} // namespace

std::variant<TXmlNode::Ptr, TXmlError> ParseXml(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    TXmlNode::Ptr document = ReadDocument(reader);
    if (reader.hasError())
        return TXmlError{reader.lineNumber(), reader.columnNumber(), reader.errorString()};
    // A text that parses but holds no element, for example only a comment, is reported as an error
    // at the position where the reader stopped.
    if (document->ChildElements().empty())
        return TXmlError{
            reader.lineNumber(), reader.columnNumber(),
            Localize(QStringLiteral("qr1340"), QStringLiteral("в тексте нет ни одного элемента"))};
    return document;
}

QByteArray WriteXml(const TXmlNode& document, QHash<const TXmlNode*, qint64>* lines)
{
    // When `lines` is null, no positions are recorded.
    TWriter writer(lines);
    writer.Document(document);
    return writer.Result();
}
