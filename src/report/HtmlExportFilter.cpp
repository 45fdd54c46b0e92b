#include "HtmlExportFilter.h"

#include "ChartRenderer.h"
#include "ObjectXml.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <QXmlStreamWriter>

namespace {

// Well-formed XML as well as HTML, so that the file also reads as XHTML.
constexpr char StyleSheet[] = R"(
body { background: #808080; margin: 0; padding: 8px 0; }
.page { position: relative; background: #fff; margin: 0 auto 8px; overflow: hidden; }
.page svg, .page img { position: absolute; left: 0; top: 0; }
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

// Charts go in as pictures drawn by the same painter as every other output.
constexpr double ChartPixelsPerMm = 8;

QString ChartImage(const TChartObject& chart)
{
    const QSize size((chart.bounds.size() * ChartPixelsPerMm).toSize().expandedTo(QSize(1, 1)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        TChartObject placed = chart;
        placed.bounds.moveTopLeft(QPointF());
        PaintChart(painter, placed, TPageScale(QPointF(), ChartPixelsPerMm));
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.data().toBase64());
}

void WriteChart(QXmlStreamWriter& writer, const TChartObject& chart)
{
    QStringList alternative{chart.title};
    alternative << chart.xTitle << chart.yTitle;
    for (const TChartSeries& series : chart.series)
        alternative << series.title;
    alternative.removeAll(QString());
    writer.writeEmptyElement(QStringLiteral("img"));
    writer.writeAttribute(QStringLiteral("src"), ChartImage(chart));
    writer.writeAttribute(QStringLiteral("alt"),
                          XmlSafeText(alternative.join(QStringLiteral(", "))));
    writer.writeAttribute(QStringLiteral("style"),
                          QStringLiteral("left:%1;top:%2;width:%3;height:%4")
                              .arg(Mm(chart.bounds.left()), Mm(chart.bounds.top()),
                                   Mm(chart.bounds.width()), Mm(chart.bounds.height())));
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
        if (const auto* chart = std::get_if<TChartObject>(&object))
            WriteChart(writer, *chart);
    }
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
