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

QString OperatorText(TCondition::Operator op)
{
    switch (op) {
    case TCondition::Operator::Equal:
        return QStringLiteral("=");
    case TCondition::Operator::NotEqual:
        return QStringLiteral("<>");
    case TCondition::Operator::Less:
        return QStringLiteral("<");
    case TCondition::Operator::LessOrEqual:
        return QStringLiteral("<=");
    case TCondition::Operator::Greater:
        return QStringLiteral(">");
    case TCondition::Operator::GreaterOrEqual:
        return QStringLiteral(">=");
    }
    return {};
}

QString ConditionText(const TCondition& condition)
{
    bool number = false;
    condition.right.toDouble(&number);
    const QString right = condition.rightIsName || number
                              ? condition.right
                              : QStringLiteral("'%1'").arg(condition.right);
    return QStringLiteral("%1 %2 %3").arg(condition.left, OperatorText(condition.op), right);
}

void WriteConditionalText(QXmlStreamWriter& writer, const TConditionalText& text)
{
    writer.writeStartElement(QStringLiteral("Text"));
    WriteTextAttributes(writer, text.text);
    writer.writeAttribute(QStringLiteral("Condition"), XmlSafeText(ConditionText(text.condition)));
    if (text.fill.isValid())
        writer.writeAttribute(QStringLiteral("ConditionFill"), text.fill.name(QColor::HexArgb));
    if (text.color.isValid())
        writer.writeAttribute(QStringLiteral("ConditionColor"), text.color.name(QColor::HexArgb));
    if (text.bold)
        writer.writeAttribute(QStringLiteral("ConditionBold"),
                              *text.bold ? QStringLiteral("true") : QStringLiteral("false"));
    WriteTextContents(writer, text.text);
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

void WriteTemplateObject(QXmlStreamWriter& writer, const TTemplateObject& object)
{
    if (const auto* text = std::get_if<TTextObject>(&object))
        WriteObject(writer, *text);
    else if (const auto* line = std::get_if<TLineObject>(&object))
        WriteObject(writer, *line);
    else if (const auto* conditional = std::get_if<TConditionalText>(&object))
        WriteConditionalText(writer, *conditional);
    else
        WriteChartTemplate(writer, std::get<TChartTemplate>(object));
}

void WriteObjects(QXmlStreamWriter& writer, const QList<TTemplateObject>& objects)
{
    for (const TTemplateObject& object : objects)
        WriteTemplateObject(writer, object);
}

void WriteBand(QXmlStreamWriter& writer, const QString& element, const TReportBand& band)
{
    writer.writeStartElement(element);
    WriteNumber(writer, QStringLiteral("Height"), band.height);
    WriteObjects(writer, band.objects);
    writer.writeEndElement();
}

void WriteBand(QXmlStreamWriter& writer, const QString& element,
               const std::optional<TReportBand>& band)
{
    if (band)
        WriteBand(writer, element, *band);
}

void WriteDataBand(QXmlStreamWriter& writer, const TDataBand& data)
{
    writer.writeStartElement(QStringLiteral("Data"));
    WriteNumber(writer, QStringLiteral("Height"), data.row.height);
    if (data.dataSet.isEmpty()) {
        writer.writeAttribute(QStringLiteral("Source"), XmlSafeText(data.source));
        if (!data.columns.isEmpty())
            writer.writeAttribute(QStringLiteral("Columns"), XmlSafeText(data.columns.join(u';')));
    } else {
        writer.writeAttribute(QStringLiteral("DataSet"), XmlSafeText(data.dataSet));
    }
    WriteBand(writer, QStringLiteral("Header"), data.header);
    for (const TGroupBand& group : data.groups) {
        writer.writeStartElement(QStringLiteral("Group"));
        writer.writeAttribute(QStringLiteral("Field"), XmlSafeText(group.field));
        if (group.repeatHeader)
            writer.writeAttribute(QStringLiteral("RepeatHeader"), QStringLiteral("true"));
        WriteBand(writer, QStringLiteral("Header"), group.header);
        WriteBand(writer, QStringLiteral("Footer"), group.footer);
        writer.writeEndElement();
    }
    WriteObjects(writer, data.row.objects);
    for (const TDataBand& detail : data.details)
        WriteDataBand(writer, detail);
    WriteBand(writer, QStringLiteral("Footer"), data.footer);
    writer.writeEndElement();
}

void WritePage(QXmlStreamWriter& writer, const TTemplatePage& report)
{
    writer.writeStartElement(QStringLiteral("Page"));
    WriteNumber(writer, QStringLiteral("Width"), report.size.width());
    WriteNumber(writer, QStringLiteral("Height"), report.size.height());
    WriteNumber(writer, QStringLiteral("LeftMargin"), report.margins.left());
    WriteNumber(writer, QStringLiteral("TopMargin"), report.margins.top());
    WriteNumber(writer, QStringLiteral("RightMargin"), report.margins.right());
    WriteNumber(writer, QStringLiteral("BottomMargin"), report.margins.bottom());
    WriteBand(writer, QStringLiteral("PageHeader"), report.pageHeader);
    for (const TBodyBand& band : report.body) {
        if (const auto* data = std::get_if<TDataBand>(&band))
            WriteDataBand(writer, *data);
        else
            WriteBand(writer, QStringLiteral("Band"), std::get<TReportBand>(band));
    }
    WriteBand(writer, QStringLiteral("PageFooter"), report.pageFooter);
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
