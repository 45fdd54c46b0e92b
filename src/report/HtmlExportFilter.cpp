#include "HtmlExportFilter.h"

#include "ObjectXml.h"

#include <QStringList>
#include <QXmlStreamWriter>

namespace {

// Well-formed XML as well as HTML, so that the file also reads as XHTML.
constexpr char StyleSheet[] = R"(
body { background: #808080; margin: 0; padding: 8px 0; }
.page { position: relative; background: #fff; margin: 0 auto 8px; overflow: hidden; }
.page svg { position: absolute; left: 0; top: 0; }
.text { position: absolute; box-sizing: border-box; overflow: hidden; white-space: pre-wrap;
        overflow-wrap: break-word; padding: 0 1mm; display: flex; flex-direction: column; }
)";

QString Mm(double value)
{
    return NumberText(value) + QStringLiteral("mm");
}

QString TextStyle(const TTextObject& text)
{
    QStringList style{
        QStringLiteral("left:%1").arg(Mm(text.bounds.left())),
        QStringLiteral("top:%1").arg(Mm(text.bounds.top())),
        QStringLiteral("width:%1").arg(Mm(text.bounds.width())),
        QStringLiteral("height:%1").arg(Mm(text.bounds.height())),
        QStringLiteral("font-family:'%1'").arg(QString(text.fontFamily).remove(u'\'')),
        QStringLiteral("font-size:%1pt").arg(NumberText(text.fontSize)),
        QStringLiteral("color:%1").arg(text.color.name()),
    };
    if (text.bold)
        style << QStringLiteral("font-weight:bold");
    if (text.italic)
        style << QStringLiteral("font-style:italic");
    if (text.fill.isValid())
        style << QStringLiteral("background:%1").arg(text.fill.name());
    if (text.frame)
        style << QStringLiteral("border:0.2mm solid %1").arg(text.color.name());
    if (text.alignment & Qt::AlignHCenter)
        style << QStringLiteral("text-align:center");
    else if (text.alignment & Qt::AlignRight)
        style << QStringLiteral("text-align:right");
    else if (text.alignment & Qt::AlignJustify)
        style << QStringLiteral("text-align:justify");
    if (text.alignment & Qt::AlignVCenter)
        style << QStringLiteral("justify-content:center");
    else if (text.alignment & Qt::AlignBottom)
        style << QStringLiteral("justify-content:flex-end");
    return style.join(u';');
}

void WriteLines(QXmlStreamWriter& writer, const TReportPage& page)
{
    writer.writeStartElement(QStringLiteral("svg"));
    writer.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    writer.writeAttribute(QStringLiteral("width"), Mm(page.size.width()));
    writer.writeAttribute(QStringLiteral("height"), Mm(page.size.height()));
    writer.writeAttribute(QStringLiteral("viewBox"),
                          QStringLiteral("0 0 %1 %2")
                              .arg(NumberText(page.size.width()), NumberText(page.size.height())));
    for (const TReportObject& object : page.objects) {
        const auto* line = std::get_if<TLineObject>(&object);
        if (!line)
            continue;
        writer.writeEmptyElement(QStringLiteral("line"));
        writer.writeAttribute(QStringLiteral("x1"), NumberText(line->from.x()));
        writer.writeAttribute(QStringLiteral("y1"), NumberText(line->from.y()));
        writer.writeAttribute(QStringLiteral("x2"), NumberText(line->to.x()));
        writer.writeAttribute(QStringLiteral("y2"), NumberText(line->to.y()));
        writer.writeAttribute(QStringLiteral("stroke"), line->color.name());
        writer.writeAttribute(QStringLiteral("stroke-width"), NumberText(line->thickness));
    }
    writer.writeEndElement();
}

void WritePage(QXmlStreamWriter& writer, const TReportPage& page)
{
    writer.writeStartElement(QStringLiteral("div"));
    writer.writeAttribute(QStringLiteral("class"), QStringLiteral("page"));
    writer.writeAttribute(
        QStringLiteral("style"),
        QStringLiteral("width:%1;height:%2").arg(Mm(page.size.width()), Mm(page.size.height())));
    WriteLines(writer, page);
    for (const TReportObject& object : page.objects) {
        const auto* text = std::get_if<TTextObject>(&object);
        if (!text)
            continue;
        writer.writeStartElement(QStringLiteral("div"));
        writer.writeAttribute(QStringLiteral("class"), QStringLiteral("text"));
        writer.writeAttribute(QStringLiteral("style"), TextStyle(*text));
        // Always written, even empty: HTML knows no self-closed div.
        writer.writeCharacters(XmlSafeText(text->text));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

} // namespace

THtmlExportFilter::THtmlExportFilter()
    : TExportFilter(QStringLiteral("html"), QStringLiteral("ExportHtml"),
                    QStringLiteral("Документ HTML"))
{}

void THtmlExportFilter::Write(const TPreparedReport& report, QIODevice& device) const
{
    QXmlStreamWriter writer(&device);
    writer.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    writer.writeStartElement(QStringLiteral("html"));
    writer.writeStartElement(QStringLiteral("head"));
    writer.writeEmptyElement(QStringLiteral("meta"));
    writer.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    writer.writeTextElement(QStringLiteral("title"), XmlSafeText(report.name));
    writer.writeTextElement(QStringLiteral("style"), QString::fromLatin1(StyleSheet));
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("body"));
    for (const TReportPage& page : report.pages)
        WritePage(writer, page);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeCharacters(QStringLiteral("\n"));
}
