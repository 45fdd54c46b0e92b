#include "Fr3Element.h"

#include "ReportError.h"

#include <QXmlStreamReader>

namespace {

[[noreturn]] void Fail(const QXmlStreamReader& reader, const QString& message)
{
    throw ReportError(QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(message));
}

TFr3Element StartElement(const QXmlStreamReader& reader)
{
    TFr3Element element;
    element.kind = reader.name().toString();
    element.line = reader.lineNumber();
    const QXmlStreamAttributes attributes = reader.attributes();
    element.attributes.reserve(attributes.size());
    for (const QXmlStreamAttribute& attribute : attributes)
        element.attributes.append(
            {attribute.qualifiedName().toString(), attribute.value().toString()});
    return element;
}

} // namespace

TFr3Element ReadFr3Elements(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    std::vector<TFr3Element> open;
    TFr3Element root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            Fail(reader, QStringLiteral("a template declares no document type"));
        case QXmlStreamReader::EntityReference:
            Fail(reader,
                 QStringLiteral("\"&%1;\" is no character a template may hold").arg(reader.name()));
        case QXmlStreamReader::StartElement:
            if (open.size() >= Fr3DeepestElement)
                Fail(reader,
                     QStringLiteral("elements nest %1 deep at most").arg(Fr3DeepestElement));
            open.push_back(StartElement(reader));
            break;
        case QXmlStreamReader::EndElement: {
            TFr3Element done = std::move(open.back());
            open.pop_back();
            if (open.empty())
                root = std::move(done);
            else
                open.back().children.push_back(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError())
        Fail(reader, reader.errorString());
    return root;
}
