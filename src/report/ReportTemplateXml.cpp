#include "ReportTemplateXml.h"

#include "AtomicFile.h"
#include "ObjectXml.h"
#include "ReportError.h"
#include "ReportValues.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

namespace {

QString Quoted(QStringView name)
{
    return QStringLiteral("\"%1\"").arg(name);
}

void CheckDataSet(const TAttributes& a, const TReportTemplate& report, const QString& name)
{
    if (!report.FindDataSet(name))
        a.Fail(QStringLiteral("there is no data set %1 (data sets come before the page)")
                   .arg(Quoted(name)));
}

TTemplateObject ReadTemplateText(QXmlStreamReader& reader)
{
    QList<QStringView> names = TextAttributeNames();
    names << u"Condition" << u"ConditionFill" << u"ConditionColor" << u"ConditionBold";
    const TAttributes a(reader, names);
    if (!a.Has(u"Condition")) {
        if (a.Has(u"ConditionFill") || a.Has(u"ConditionColor") || a.Has(u"ConditionBold"))
            a.Fail(QStringLiteral("a conditional style needs the attribute \"Condition\""));
        return ReadText(reader, a);
    }
    TConditionalText text;
    try {
        text.condition = ParseCondition(a.Text(u"Condition"));
    } catch (const ReportError& error) {
        a.Fail(error.Message());
    }
    text.fill = a.Color(u"ConditionFill", QColor());
    text.color = a.Color(u"ConditionColor", QColor());
    if (a.Has(u"ConditionBold"))
        text.bold = a.Flag(u"ConditionBold", false);
    text.text = ReadText(reader, a);
    return text;
}

TChartKind ChartKind(const TAttributes& a, QStringView name, TChartKind fallback)
{
    if (!a.Has(name))
        return fallback;
    const std::optional<TChartKind> kind = ChartKindOf(a.Text(name));
    if (!kind)
        a.Fail(QStringLiteral("%1 is not a chart type (Bar or Line)").arg(Quoted(a.Text(name))));
    return *kind;
}

TChartTemplate ReadChartTemplate(QXmlStreamReader& reader, const TReportTemplate& report)
{
    const TAttributes a(reader,
                        {u"Left", u"Top", u"Width", u"Height", u"Type", u"DataSet", u"Category",
                         u"CategoryFormat", u"Title", u"XTitle", u"YTitle", u"Legend"});
    TChartTemplate chart;
    chart.bounds =
        QRectF(a.Number(u"Left"), a.Number(u"Top"), a.Length(u"Width"), a.Length(u"Height"));
    chart.kind = ChartKind(a, u"Type", chart.kind);
    chart.dataSet = a.Text(u"DataSet");
    if (!chart.dataSet.isEmpty())
        CheckDataSet(a, report, chart.dataSet);
    chart.category = a.RequiredText(u"Category");
    chart.categoryFormat = a.Text(u"CategoryFormat");
    chart.title = a.Text(u"Title");
    chart.xTitle = a.Text(u"XTitle");
    chart.yTitle = a.Text(u"YTitle");
    chart.legend = a.Flag(u"Legend", chart.legend);
    while (reader.readNextStartElement()) {
        if (reader.name() != u"Series")
            FailAt(reader, QStringLiteral("\"Chart\" cannot hold %1").arg(Quoted(reader.name())));
        const TAttributes s(reader, {u"Field", u"Title", u"Color", u"Type"});
        TChartSeriesTemplate series;
        series.field = s.RequiredText(u"Field");
        series.title = s.Text(u"Title");
        series.color = s.Color(u"Color", QColor());
        if (s.Has(u"Type"))
            series.kind = ChartKind(s, u"Type", chart.kind);
        SkipToEndOfElement(reader);
        chart.series << series;
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    if (chart.series.isEmpty())
        a.Fail(QStringLiteral("a chart needs at least one \"Series\""));
    return chart;
}

// Reads the objects of the element the reader stands on; `nested` may take
// other child elements and tells whether it did.
template <typename Nested>
QList<TTemplateObject> ReadObjects(QXmlStreamReader& reader, const TReportTemplate& report,
                                   Nested&& nested)
{
    const QString owner = reader.name().toString();
    QList<TTemplateObject> objects;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Text") {
            objects << ReadTemplateText(reader);
        } else if (reader.name() == u"Chart") {
            objects << ReadChartTemplate(reader, report);
        } else if (reader.name() == u"Line") {
            QList<TReportObject> line;
            ReadObject(reader, line);
            objects << std::get<TLineObject>(line.first());
        } else if (!nested(reader)) {
            FailAt(reader,
                   QStringLiteral("%1 cannot hold %2").arg(Quoted(owner), Quoted(reader.name())));
        }
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    return objects;
}

TReportBand ReadBand(QXmlStreamReader& reader, const TReportTemplate& report)
{
    const TAttributes a(reader, {u"Height"});
    TReportBand band;
    band.height = a.Length(u"Height");
    band.objects = ReadObjects(reader, report, [](QXmlStreamReader&) { return false; });
    return band;
}

void ReadOnce(QXmlStreamReader& reader, const TReportTemplate& report,
              std::optional<TReportBand>& band, const QString& owner)
{
    if (band)
        FailAt(reader, QStringLiteral("%1 has one %2 at most").arg(owner, Quoted(reader.name())));
    band = ReadBand(reader, report);
}

TGroupBand ReadGroup(QXmlStreamReader& reader, const TReportTemplate& report)
{
    const TAttributes a(reader, {u"Field", u"RepeatHeader"});
    TGroupBand group;
    group.field = a.RequiredText(u"Field");
    group.repeatHeader = a.Flag(u"RepeatHeader", false);
    const QString owner = QStringLiteral("a group");
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Header")
            ReadOnce(reader, report, group.header, owner);
        else if (reader.name() == u"Footer")
            ReadOnce(reader, report, group.footer, owner);
        else
            FailAt(reader, QStringLiteral("\"Group\" cannot hold %1").arg(Quoted(reader.name())));
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    return group;
}

// Far beyond any report, near enough to keep a malformed file from exhausting the stack.
constexpr int DeepestDetail = 8;

// depth: 0 for a band on the page, 1 for its detail and so on.
TDataBand ReadDataBand(QXmlStreamReader& reader, const TReportTemplate& report, int depth)
{
    const bool detail = depth > 0;
    if (depth > DeepestDetail)
        FailAt(reader, QStringLiteral("details nest %1 deep at most").arg(DeepestDetail));
    const TAttributes a(reader, {u"Height", u"Source", u"Columns", u"DataSet"});
    TDataBand data;
    data.row.height = a.Length(u"Height");
    if (a.Has(u"Source") == a.Has(u"DataSet") || (detail && !a.Has(u"DataSet")))
        a.Fail(detail ? QStringLiteral("a detail band needs the attribute \"DataSet\"")
                      : QStringLiteral("a data band needs either \"Source\" or \"DataSet\""));
    if (a.Has(u"DataSet")) {
        if (a.Has(u"Columns"))
            a.Fail(QStringLiteral("the columns of a data set are its query's"));
        data.dataSet = a.Text(u"DataSet");
        CheckDataSet(a, report, data.dataSet);
    } else {
        data.source = a.Text(u"Source");
        if (a.Has(u"Columns"))
            data.columns = a.Text(u"Columns").split(u';');
    }
    const QString owner = QStringLiteral("a data band");
    data.row.objects = ReadObjects(reader, report, [&](QXmlStreamReader& r) {
        if (r.name() == u"Header")
            ReadOnce(r, report, data.header, owner);
        else if (r.name() == u"Footer")
            ReadOnce(r, report, data.footer, owner);
        else if (r.name() == u"Group")
            data.groups << ReadGroup(r, report);
        else if (r.name() == u"Data")
            data.details.push_back(ReadDataBand(r, report, depth + 1));
        else
            return false;
        return true;
    });
    return data;
}

TDataSetDefinition ReadDataSet(QXmlStreamReader& reader, const TReportTemplate& report)
{
    const TAttributes a(reader, {u"Name", u"Connection"});
    TDataSetDefinition dataSet;
    dataSet.name = a.RequiredText(u"Name");
    dataSet.connection = a.RequiredText(u"Connection");
    if (report.FindDataSet(dataSet.name))
        a.Fail(QStringLiteral("there is already a data set %1").arg(Quoted(dataSet.name)));
    dataSet.sql = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    if (dataSet.sql.isEmpty())
        a.Fail(QStringLiteral("the data set %1 has no query").arg(Quoted(dataSet.name)));
    return dataSet;
}

TTemplatePage ReadPage(QXmlStreamReader& reader, const TReportTemplate& report)
{
    const TAttributes a(reader, {u"Width", u"Height", u"LeftMargin", u"TopMargin", u"RightMargin",
                                 u"BottomMargin"});
    TTemplatePage page;
    page.size =
        QSizeF(a.Length(u"Width", page.size.width()), a.Length(u"Height", page.size.height()));
    page.margins = QMarginsF(a.Length(u"LeftMargin", page.margins.left()),
                             a.Length(u"TopMargin", page.margins.top()),
                             a.Length(u"RightMargin", page.margins.right()),
                             a.Length(u"BottomMargin", page.margins.bottom()));
    const QString owner = QStringLiteral("a page");
    while (reader.readNextStartElement()) {
        if (reader.name() == u"PageHeader")
            ReadOnce(reader, report, page.pageHeader, owner);
        else if (reader.name() == u"PageFooter")
            ReadOnce(reader, report, page.pageFooter, owner);
        else if (reader.name() == u"Band")
            page.body.append(ReadBand(reader, report));
        else if (reader.name() == u"Data")
            page.body.append(ReadDataBand(reader, report, 0));
        else
            FailAt(reader, QStringLiteral("a page cannot hold %1").arg(Quoted(reader.name())));
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    const double bodyHeight = page.size.height() - page.margins.top() - page.margins.bottom() -
                              (page.pageHeader ? page.pageHeader->height : 0) -
                              (page.pageFooter ? page.pageFooter->height : 0);
    if (page.size.width() <= page.margins.left() + page.margins.right() || bodyHeight <= 0)
        a.Fail(
            QStringLiteral("the margins, page header and page footer leave no room on the page"));
    return page;
}

} // namespace

TReportTemplate ReadReportTemplate(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement())
        FailAt(reader, reader.hasError() ? reader.errorString()
                                         : QStringLiteral("the file holds no report template"));
    if (reader.name() != u"Report")
        FailAt(reader, QStringLiteral("%1 is not a report template").arg(Quoted(reader.name())));
    const TAttributes a(reader, {u"Name", u"DateFormat", u"TimeFormat", u"Locale"});
    TReportTemplate report;
    report.name = a.Text(u"Name");
    report.dateFormat = a.Text(u"DateFormat", report.dateFormat);
    report.timeFormat = a.Text(u"TimeFormat", report.timeFormat);
    report.locale = a.Text(u"Locale");
    if (!report.locale.isEmpty() && QLocale(report.locale).name() == u"C" && report.locale != u"C")
        a.Fail(QStringLiteral("%1 names no locale such as \"ru_RU\"").arg(Quoted(report.locale)));
    while (reader.readNextStartElement()) {
        const bool hasPage = !report.pages.isEmpty();
        if (reader.name() == u"Variable" && !hasPage) {
            const TAttributes variable(reader, {u"Name", u"Value"});
            report.variables.Set(variable.RequiredText(u"Name"), variable.Text(u"Value"));
            SkipToEndOfElement(reader);
        } else if (reader.name() == u"DataSet" && !hasPage) {
            report.dataSets << ReadDataSet(reader, report);
        } else if (reader.name() == u"Page") {
            report.pages << ReadPage(reader, report);
        } else {
            FailAt(reader, QStringLiteral("%1 is out of place here").arg(Quoted(reader.name())));
        }
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    if (report.pages.isEmpty())
        throw ReportError(QStringLiteral("the template has no page"));
    return report;
}

TReportTemplate LoadReportTemplate(const QString& fileName)
{
    return ReadReportTemplate(ReadWholeFile(fileName), fileName);
}

TReportTemplate ReadReportTemplate(const QByteArray& xml, const QString& fileName)
{
    try {
        TReportTemplate report = ReadReportTemplate(xml);
        if (report.name.isEmpty())
            report.name = QFileInfo(fileName).completeBaseName();
        return report;
    } catch (const ReportError& error) {
        throw ReportError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), error.Message()));
    }
}
