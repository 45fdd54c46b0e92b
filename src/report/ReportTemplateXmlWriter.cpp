#include "ReportTemplateXmlWriter.h"

#include "ObjectXml.h"

#include <QXmlStreamWriter>

namespace {

void WriteNumber(QXmlStreamWriter& writer, const QString& name, double value)
{
    writer.writeAttribute(name, NumberText(value));
}

void WriteTextAttribute(QXmlStreamWriter& writer, const QString& name, const QString& value)
{
    if (!value.isEmpty())
        writer.writeAttribute(name, XmlSafeText(value));
}

void WriteFlag(QXmlStreamWriter& writer, const QString& name, bool value, bool fallback)
{
    if (value != fallback)
        writer.writeAttribute(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void WriteStretch(QXmlStreamWriter& writer, std::optional<TStretch> stretch)
{
    if (stretch)
        writer.writeAttribute(QStringLiteral("Stretch"), *stretch == TStretch::ToText
                                                             ? QStringLiteral("true")
                                                             : QStringLiteral("Band"));
}

// A template's text: the object's attributes, then what only a template has.
void WriteTemplateText(QXmlStreamWriter& writer, const TTextObject& text,
                       std::optional<TStretch> stretch,
                       const TConditionalText* conditional = nullptr)
{
    writer.writeStartElement(QStringLiteral("Text"));
    WriteTextAttributes(writer, text);
    WriteStretch(writer, stretch);
    if (text.hideZeros)
        writer.writeAttribute(QStringLiteral("HideZeros"), QStringLiteral("true"));
    if (conditional) {
        writer.writeAttribute(QStringLiteral("Condition"),
                              XmlSafeText(conditional->condition.Text()));
        if (conditional->fill.isValid())
            writer.writeAttribute(QStringLiteral("ConditionFill"),
                                  conditional->fill.name(QColor::HexArgb));
        if (conditional->color.isValid())
            writer.writeAttribute(QStringLiteral("ConditionColor"),
                                  conditional->color.name(QColor::HexArgb));
        if (conditional->bold)
            writer.writeAttribute(QStringLiteral("ConditionBold"), *conditional->bold
                                                                       ? QStringLiteral("true")
                                                                       : QStringLiteral("false"));
    }
    WriteTextContents(writer, text);
    writer.writeEndElement();
}

void WriteChartTemplate(QXmlStreamWriter& writer, const TChartTemplate& chart)
{
    const TChartTemplate defaults;
    writer.writeStartElement(QStringLiteral("Chart"));
    WriteNumber(writer, QStringLiteral("Left"), chart.bounds.left());
    WriteNumber(writer, QStringLiteral("Top"), chart.bounds.top());
    WriteNumber(writer, QStringLiteral("Width"), chart.bounds.width());
    WriteNumber(writer, QStringLiteral("Height"), chart.bounds.height());
    if (chart.kind != defaults.kind)
        writer.writeAttribute(QStringLiteral("Type"), ChartKindWord(chart.kind));
    WriteTextAttribute(writer, QStringLiteral("DataSet"), chart.dataSet);
    writer.writeAttribute(QStringLiteral("Category"), XmlSafeText(chart.category));
    WriteTextAttribute(writer, QStringLiteral("CategoryFormat"), chart.categoryFormat);
    WriteTextAttribute(writer, QStringLiteral("Title"), chart.title);
    WriteTextAttribute(writer, QStringLiteral("XTitle"), chart.xTitle);
    WriteTextAttribute(writer, QStringLiteral("YTitle"), chart.yTitle);
    if (chart.legend != defaults.legend)
        writer.writeAttribute(QStringLiteral("Legend"), QStringLiteral("false"));
    for (const TChartSeriesTemplate& series : chart.series) {
        writer.writeEmptyElement(QStringLiteral("Series"));
        writer.writeAttribute(QStringLiteral("Field"), XmlSafeText(series.field));
        WriteTextAttribute(writer, QStringLiteral("Title"), series.title);
        if (series.color.isValid())
            writer.writeAttribute(QStringLiteral("Color"), series.color.name(QColor::HexArgb));
        if (series.kind)
            writer.writeAttribute(QStringLiteral("Type"), ChartKindWord(*series.kind));
    }
    writer.writeEndElement();
}

// stretch: only texts carry it in files.
void WriteTemplateObject(QXmlStreamWriter& writer, const TTemplateObject& object,
                         std::optional<TStretch> stretch)
{
    if (const auto* text = std::get_if<TTextObject>(&object))
        WriteTemplateText(writer, *text, stretch);
    else if (const auto* line = std::get_if<TLineObject>(&object))
        WriteObject(writer, *line);
    else if (const auto* conditional = std::get_if<TConditionalText>(&object))
        WriteTemplateText(writer, conditional->text, stretch, conditional);
    else if (const auto* chart = std::get_if<TChartTemplate>(&object))
        WriteChartTemplate(writer, *chart);
    else if (const auto* shape = std::get_if<TShapeObject>(&object))
        WriteObject(writer, *shape);
    else
        WriteObject(writer, std::get<TPictureObject>(object));
}

// The objects of the band and its children.
void WriteObjects(QXmlStreamWriter& writer, const TReportBand& band)
{
    for (qsizetype i = 0; i < band.objects.size(); ++i) {
        const auto stretch = band.stretch.find(i);
        WriteTemplateObject(writer, band.objects[i],
                            stretch == band.stretch.end() ? std::nullopt
                                                          : std::optional(stretch->second));
    }
    for (const TReportBand& child : band.children) {
        writer.writeStartElement(QStringLiteral("Child"));
        WriteNumber(writer, QStringLiteral("Height"), child.height);
        WriteObjects(writer, child);
        writer.writeEndElement();
    }
}

void WriteBand(QXmlStreamWriter& writer, const QString& element, const TReportBand& band,
               const TTemplatePage::TSheets* sheets = nullptr)
{
    writer.writeStartElement(element);
    WriteNumber(writer, QStringLiteral("Height"), band.height);
    WriteFlag(writer, QStringLiteral("StartNewPage"), band.startNewPage, false);
    if (sheets) {
        WriteFlag(writer, QStringLiteral("PrintOnFirstPage"), sheets->first, true);
        WriteFlag(writer, QStringLiteral("PrintOnLastPage"), sheets->last, true);
    }
    WriteObjects(writer, band);
    writer.writeEndElement();
}

void WriteBand(QXmlStreamWriter& writer, const QString& element,
               const std::optional<TReportBand>& band,
               const TTemplatePage::TSheets* sheets = nullptr)
{
    if (band)
        WriteBand(writer, element, *band, sheets);
}

void WriteDataBand(QXmlStreamWriter& writer, const TDataBand& data)
{
    writer.writeStartElement(QStringLiteral("Data"));
    WriteNumber(writer, QStringLiteral("Height"), data.row.height);
    if (data.rowCount > 0) {
        writer.writeAttribute(QStringLiteral("RowCount"), QString::number(data.rowCount));
    } else if (data.dataSet.isEmpty()) {
        writer.writeAttribute(QStringLiteral("Source"), XmlSafeText(data.source));
        if (!data.columns.isEmpty())
            writer.writeAttribute(QStringLiteral("Columns"), XmlSafeText(data.columns.join(u';')));
    } else {
        writer.writeAttribute(QStringLiteral("DataSet"), XmlSafeText(data.dataSet));
    }
    WriteFlag(writer, QStringLiteral("KeepTogether"), data.keepTogether, false);
    WriteFlag(writer, QStringLiteral("StartNewPage"), data.row.startNewPage, false);
    WriteBand(writer, QStringLiteral("Header"), data.header);
    for (const TGroupBand& group : data.groups) {
        writer.writeStartElement(QStringLiteral("Group"));
        writer.writeAttribute(QStringLiteral("Field"), XmlSafeText(group.field));
        WriteFlag(writer, QStringLiteral("RepeatHeader"), group.repeatHeader, false);
        WriteFlag(writer, QStringLiteral("KeepTogether"), group.keepTogether, false);
        WriteBand(writer, QStringLiteral("Header"), group.header);
        WriteBand(writer, QStringLiteral("Footer"), group.footer);
        writer.writeEndElement();
    }
    WriteObjects(writer, data.row);
    for (const TDataBand& detail : data.details)
        WriteDataBand(writer, detail);
    WriteBand(writer, QStringLiteral("Footer"), data.footer);
    writer.writeEndElement();
}

void WritePage(QXmlStreamWriter& writer, const TTemplatePage& page)
{
    writer.writeStartElement(QStringLiteral("Page"));
    WriteNumber(writer, QStringLiteral("Width"), page.size.width());
    WriteNumber(writer, QStringLiteral("Height"), page.size.height());
    WriteNumber(writer, QStringLiteral("LeftMargin"), page.margins.left());
    WriteNumber(writer, QStringLiteral("TopMargin"), page.margins.top());
    WriteNumber(writer, QStringLiteral("RightMargin"), page.margins.right());
    WriteNumber(writer, QStringLiteral("BottomMargin"), page.margins.bottom());
    WriteBand(writer, QStringLiteral("PageHeader"), page.pageHeader, &page.pageHeaderOn);
    WriteBand(writer, QStringLiteral("ColumnHeader"), page.columnHeader);
    for (const TBodyBand& band : page.body) {
        if (const auto* data = std::get_if<TDataBand>(&band))
            WriteDataBand(writer, *data);
        else
            WriteBand(writer, QStringLiteral("Band"), std::get<TReportBand>(band));
    }
    WriteBand(writer, QStringLiteral("ColumnFooter"), page.columnFooter);
    WriteBand(writer, QStringLiteral("PageFooter"), page.pageFooter, &page.pageFooterOn);
    writer.writeEndElement();
}

} // namespace

QByteArray WriteReportTemplateXml(const TReportTemplate& report)
{
    const TReportTemplate defaults;
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Report"));
    WriteTextAttribute(writer, QStringLiteral("Name"), report.name);
    if (report.dateFormat != defaults.dateFormat)
        writer.writeAttribute(QStringLiteral("DateFormat"), XmlSafeText(report.dateFormat));
    if (report.timeFormat != defaults.timeFormat)
        writer.writeAttribute(QStringLiteral("TimeFormat"), XmlSafeText(report.timeFormat));
    WriteTextAttribute(writer, QStringLiteral("Locale"), report.locale);
    for (const TReportVariables::TEntry& variable : report.variables.Entries()) {
        writer.writeEmptyElement(QStringLiteral("Variable"));
        writer.writeAttribute(QStringLiteral("Name"), XmlSafeText(variable.name));
        writer.writeAttribute(QStringLiteral("Value"), XmlSafeText(variable.value));
        if (variable.type != TVariableType::Text)
            writer.writeAttribute(QStringLiteral("Type"), VariableTypeName(variable.type));
    }
    for (const TDataSetDefinition& dataSet : report.dataSets) {
        writer.writeStartElement(QStringLiteral("DataSet"));
        writer.writeAttribute(QStringLiteral("Name"), XmlSafeText(dataSet.name));
        writer.writeAttribute(QStringLiteral("Connection"), XmlSafeText(dataSet.connection));
        writer.writeCharacters(XmlSafeText(dataSet.sql));
        writer.writeEndElement();
    }
    for (const TTemplatePage& page : report.pages)
        WritePage(writer, page);
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}
