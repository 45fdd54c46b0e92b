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
.picture { position: absolute; overflow: hidden; }
.text { position: absolute; box-sizing: border-box; overflow: hidden; white-space: pre-wrap;
        overflow-wrap: break-word; padding: 0 1mm; display: flex; flex-direction: column; }
)";

QString Mm(double value)
{
    return NumberText(value) + QStringLiteral("mm");
}

QStringList Placement(const QRectF& bounds)
{
    return {QStringLiteral("left:%1").arg(Mm(bounds.left())),
            QStringLiteral("top:%1").arg(Mm(bounds.top())),
            QStringLiteral("width:%1").arg(Mm(bounds.width())),
            QStringLiteral("height:%1").arg(Mm(bounds.height()))};
}

QStringList Font(const TTextObject& text)
{
    QStringList style{
        QStringLiteral("font-family:'%1'").arg(QString(text.fontFamily).remove(u'\'')),
        QStringLiteral("font-size:%1pt").arg(NumberText(text.fontSize)),
        QStringLiteral("color:%1").arg(text.color.name()),
    };
    if (text.bold)
        style << QStringLiteral("font-weight:bold");
    if (text.italic)
        style << QStringLiteral("font-style:italic");
    QStringList lines;
    if (text.underline)
        lines << QStringLiteral("underline");
    if (text.strikeOut)
        lines << QStringLiteral("line-through");
    if (!lines.isEmpty())
        style << QStringLiteral("text-decoration:") + lines.join(u' ');
    if (!text.wordWrap)
        style << QStringLiteral("white-space:pre;overflow-wrap:normal");
    return style;
}

// The fill and frame, which never turn with the text.
QStringList Box(const TTextObject& text)
{
    QStringList style;
    if (text.fill.isValid())
        style << QStringLiteral("background:%1").arg(text.fill.name());
    const QString frame =
        QStringLiteral("%1 solid %2")
            .arg(Mm(text.frameWidth),
                 (text.frameColor.isValid() ? text.frameColor : text.color).name());
    for (const auto& [edge, side] :
         {std::pair{Qt::LeftEdge, "left"}, std::pair{Qt::TopEdge, "top"},
          std::pair{Qt::RightEdge, "right"}, std::pair{Qt::BottomEdge, "bottom"}}) {
        if (text.frame & edge)
            style << QStringLiteral("border-%1:%2").arg(QLatin1String(side), frame);
    }
    return style;
}

QStringList Alignment(const TTextObject& text)
{
    QStringList style;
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
    return style;
}

// A turned text sits in a box of its own, turned about the centre of the
// text's bounds, inside an unturned one that carries the frame and fill.
void WriteText(QXmlStreamWriter& writer, const TTextObject& text)
{
    writer.writeStartElement(QStringLiteral("div"));
    writer.writeAttribute(QStringLiteral("class"), QStringLiteral("text"));
    const QStringList box = Placement(text.bounds) + Box(text);
    if (text.rotation == 0) {
        writer.writeAttribute(QStringLiteral("style"),
                              (box + Font(text) + Alignment(text)).join(u';'));
    } else {
        // Decorations do not reach a box placed on its own, so the font goes inside.
        writer.writeAttribute(QStringLiteral("style"),
                              (box + QStringList(QStringLiteral("padding:0"))).join(u';'));
        const QSizeF size =
            text.rotation == 180 ? text.bounds.size() : text.bounds.size().transposed();
        QRectF turned(QPointF(), size);
        turned.moveCenter(QPointF(text.bounds.width() / 2, text.bounds.height() / 2));
        writer.writeStartElement(QStringLiteral("div"));
        writer.writeAttribute(QStringLiteral("class"), QStringLiteral("text"));
        writer.writeAttribute(QStringLiteral("style"),
                              (Placement(turned) + Font(text) + Alignment(text)
                               << QStringLiteral("transform:rotate(-%1deg)").arg(text.rotation))
                                  .join(u';'));
    }
    // Always written, even empty: HTML knows no self-closed div.
    writer.writeCharacters(XmlSafeText(text.text));
    if (text.rotation != 0)
        writer.writeEndElement();
    writer.writeEndElement();
}

void WriteShape(QXmlStreamWriter& writer, const TShapeObject& shape)
{
    const QRectF& r = shape.bounds;
    switch (shape.kind) {
    case TShapeKind::Rectangle:
    case TShapeKind::RoundedRectangle:
        writer.writeEmptyElement(QStringLiteral("rect"));
        writer.writeAttribute(QStringLiteral("x"), NumberText(r.x()));
        writer.writeAttribute(QStringLiteral("y"), NumberText(r.y()));
        writer.writeAttribute(QStringLiteral("width"), NumberText(r.width()));
        writer.writeAttribute(QStringLiteral("height"), NumberText(r.height()));
        if (shape.kind == TShapeKind::RoundedRectangle)
            writer.writeAttribute(QStringLiteral("rx"), NumberText(shape.CornerRadius()));
        break;
    case TShapeKind::Ellipse:
        writer.writeEmptyElement(QStringLiteral("ellipse"));
        writer.writeAttribute(QStringLiteral("cx"), NumberText(r.center().x()));
        writer.writeAttribute(QStringLiteral("cy"), NumberText(r.center().y()));
        writer.writeAttribute(QStringLiteral("rx"), NumberText(r.width() / 2));
        writer.writeAttribute(QStringLiteral("ry"), NumberText(r.height() / 2));
        break;
    case TShapeKind::Triangle:
    case TShapeKind::Diamond: {
        QStringList points;
        for (const QPointF& corner : shape.Polygon())
            points << NumberText(corner.x()) + u',' + NumberText(corner.y());
        writer.writeEmptyElement(QStringLiteral("polygon"));
        writer.writeAttribute(QStringLiteral("points"), points.join(u' '));
        break;
    }
    }
    writer.writeAttribute(QStringLiteral("fill"),
                          shape.fill.isValid() ? shape.fill.name() : QStringLiteral("none"));
    if (shape.thickness > 0) {
        writer.writeAttribute(QStringLiteral("stroke"), shape.color.name());
        writer.writeAttribute(QStringLiteral("stroke-width"), NumberText(shape.thickness));
    }
}

// Lines and shapes, in the order of the page.
void WriteDrawing(QXmlStreamWriter& writer, const TReportPage& page)
{
    writer.writeStartElement(QStringLiteral("svg"));
    writer.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    writer.writeAttribute(QStringLiteral("width"), Mm(page.size.width()));
    writer.writeAttribute(QStringLiteral("height"), Mm(page.size.height()));
    writer.writeAttribute(QStringLiteral("viewBox"),
                          QStringLiteral("0 0 %1 %2")
                              .arg(NumberText(page.size.width()), NumberText(page.size.height())));
    for (const TReportObject& object : page.objects) {
        if (const auto* shape = std::get_if<TShapeObject>(&object))
            WriteShape(writer, *shape);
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

// The file's own bytes, cut to the bounds as the painter cuts them.
void WritePicture(QXmlStreamWriter& writer, const TPictureObject& picture)
{
    writer.writeStartElement(QStringLiteral("div"));
    writer.writeAttribute(QStringLiteral("class"), QStringLiteral("picture"));
    writer.writeAttribute(QStringLiteral("style"), Placement(picture.bounds).join(u';'));
    writer.writeEmptyElement(QStringLiteral("img"));
    writer.writeAttribute(QStringLiteral("src"),
                          QStringLiteral("data:%1;base64,%2")
                              .arg(picture.picture.MimeType(),
                                   QString::fromLatin1(picture.picture.Bytes().toBase64())));
    writer.writeAttribute(QStringLiteral("alt"), QString());
    writer.writeAttribute(
        QStringLiteral("style"),
        Placement(picture.ImageRect().translated(-picture.bounds.topLeft())).join(u';'));
    writer.writeEndElement();
}

void WritePage(QXmlStreamWriter& writer, const TReportPage& page)
{
    writer.writeStartElement(QStringLiteral("div"));
    writer.writeAttribute(QStringLiteral("class"), QStringLiteral("page"));
    writer.writeAttribute(
        QStringLiteral("style"),
        QStringLiteral("width:%1;height:%2").arg(Mm(page.size.width()), Mm(page.size.height())));
    WriteDrawing(writer, page);
    for (const TReportObject& object : page.objects) {
        if (const auto* picture = std::get_if<TPictureObject>(&object)) {
            if (!picture->picture.IsNull())
                WritePicture(writer, *picture);
        } else if (const auto* chart = std::get_if<TChartObject>(&object))
            WriteChart(writer, *chart);
    }
    for (const TReportObject& object : page.objects) {
        if (const auto* text = std::get_if<TTextObject>(&object))
            WriteText(writer, *text);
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
