#include "ReportTemplateXml.h"

#include "AtomicFile.h"
#include "ObjectXml.h"
#include "ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace {

QString Quoted(QStringView name)
{
    return QStringLiteral("\"%1\"").arg(name);
}

void CheckDataSet(const TAttributes& a, const TReportTemplate& report, const QString& name)
{
    if (!report.FindDataSet(name))
        a.Fail(QStringLiteral("there is no data set %1 (data sets come before the first page)")
                   .arg(Quoted(name)));
}

std::optional<TStretch> ReadStretch(const TAttributes& a)
{
    const QString word = a.Text(u"Stretch", QStringLiteral("false"));
    if (word == u"false")
        return std::nullopt;
    if (word == u"true")
        return TStretch::ToText;
    if (word == u"Band")
        return TStretch::ToBand;
    a.Fail(QStringLiteral("\"Stretch\" must be true, false or Band"));
}

TTemplateObject ReadTemplateText(QXmlStreamReader& reader, std::optional<TStretch>& stretch)
{
    QList<QStringView> names = TextAttributeNames();
    names << u"Condition" << u"ConditionFill" << u"ConditionColor" << u"ConditionBold" << u"Stretch"
          << u"HideZeros";
    const TAttributes a(reader, names);
    stretch = ReadStretch(a);
    const auto read = [&] {
        TTextObject text = ReadText(reader, a);
        text.hideZeros = a.Flag(u"HideZeros", false);
        return text;
    };
    if (!a.Has(u"Condition")) {
        if (a.Has(u"ConditionFill") || a.Has(u"ConditionColor") || a.Has(u"ConditionBold"))
            a.Fail(QStringLiteral("a conditional style needs the attribute \"Condition\""));
        return read();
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
    text.text = read();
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

bool TakesNoOtherElement(QXmlStreamReader&)
{
    return false;
}

// Reads the objects and child bands of the element the reader stands on into
// `band`; `nested` may take other child elements and tells whether it did.
template <typename Nested>
void ReadObjects(QXmlStreamReader& reader, const TReportTemplate& report, TReportBand& band,
                 Nested&& nested)
{
    const QString owner = reader.name().toString();
    QList<TTemplateObject>& objects = band.objects;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Text") {
            std::optional<TStretch> stretch;
            objects << ReadTemplateText(reader, stretch);
            if (stretch)
                band.stretch[objects.size() - 1] = *stretch;
        } else if (reader.name() == u"Child" && owner != u"Child") {
            const TAttributes a(reader, {u"Height"});
            TReportBand& child = band.children.emplace_back();
            child.height = a.Length(u"Height");
            ReadObjects(reader, report, child, TakesNoOtherElement);
        } else if (reader.name() == u"Chart") {
            objects << ReadChartTemplate(reader, report);
        } else if (reader.name() == u"Line") {
            QList<TReportObject> line;
            ReadObject(reader, line);
            objects << std::get<TLineObject>(line.first());
        } else if (reader.name() == u"Shape") {
            objects << ReadShape(reader);
        } else if (reader.name() == u"Picture") {
            objects << ReadPicture(reader);
        } else if (!nested(reader)) {
            FailAt(reader,
                   QStringLiteral("%1 cannot hold %2").arg(Quoted(owner), Quoted(reader.name())));
        }
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
}

// A band of the body, which may begin a new page.
TReportBand ReadBand(QXmlStreamReader& reader, const TReportTemplate& report)
{
    const TAttributes a(reader, {u"Height", u"StartNewPage"});
    TReportBand band;
    band.height = a.Length(u"Height");
    band.startNewPage = a.Flag(u"StartNewPage", false);
    ReadObjects(reader, report, band, TakesNoOtherElement);
    return band;
}

void ReadOnce(QXmlStreamReader& reader, const TReportTemplate& report,
              std::optional<TReportBand>& band, const QString& owner)
{
    if (band)
        FailAt(reader, QStringLiteral("%1 has one %2 at most").arg(owner, Quoted(reader.name())));
    band = ReadBand(reader, report);
}

// A band at a fixed place of the page: it neither stretches nor begins a page.
void ReadPageBand(QXmlStreamReader& reader, const TReportTemplate& report,
                  std::optional<TReportBand>& band, TTemplatePage::TSheets* sheets)
{
    const QString element = reader.name().toString();
    if (band)
        FailAt(reader, QStringLiteral("a page has one %1 at most").arg(Quoted(element)));
    QList<QStringView> names{u"Height"};
    if (sheets)
        names << u"PrintOnFirstPage" << u"PrintOnLastPage";
    const TAttributes a(reader, names);
    band.emplace().height = a.Length(u"Height");
    if (sheets) {
        sheets->first = a.Flag(u"PrintOnFirstPage", true);
        sheets->last = a.Flag(u"PrintOnLastPage", true);
    }
    ReadObjects(reader, report, *band, TakesNoOtherElement);
    const auto stretches = [](const TReportBand& b) {
        return !b.stretch.empty() || std::ranges::any_of(b.children, [](const TReportBand& child) {
            return !child.stretch.empty();
        });
    };
    if (stretches(*band))
        a.Fail(QStringLiteral("texts of %1 cannot stretch").arg(Quoted(element)));
}

TGroupBand ReadGroup(QXmlStreamReader& reader, const TReportTemplate& report)
{
    const TAttributes a(reader, {u"Field", u"RepeatHeader", u"KeepTogether"});
    TGroupBand group;
    group.field = a.RequiredText(u"Field");
    group.repeatHeader = a.Flag(u"RepeatHeader", false);
    group.keepTogether = a.Flag(u"KeepTogether", false);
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

// A band repeated more often than this is a typing error, and would only fill the page limit.
constexpr int MostRows = 100'000;

// Far beyond any report, near enough to keep a malformed file from exhausting the stack.
constexpr int DeepestDetail = 8;

// depth: 0 for a band on the page, 1 for its detail and so on.
TDataBand ReadDataBand(QXmlStreamReader& reader, const TReportTemplate& report, int depth)
{
    const bool detail = depth > 0;
    if (depth > DeepestDetail)
        FailAt(reader, QStringLiteral("details nest %1 deep at most").arg(DeepestDetail));
    const TAttributes a(reader, {u"Height", u"Source", u"Columns", u"DataSet", u"RowCount",
                                 u"KeepTogether", u"StartNewPage"});
    TDataBand data;
    data.row.height = a.Length(u"Height");
    data.row.startNewPage = a.Flag(u"StartNewPage", false);
    data.keepTogether = a.Flag(u"KeepTogether", false);
    if (a.Has(u"Source") + a.Has(u"DataSet") + a.Has(u"RowCount") != 1 ||
        (detail && a.Has(u"Source")))
        a.Fail(detail ? QStringLiteral("a detail band needs either \"DataSet\" or \"RowCount\"")
                      : QStringLiteral(
                            "a data band needs one of \"Source\", \"DataSet\" or \"RowCount\""));
    if (a.Has(u"RowCount")) {
        const double count = a.Number(u"RowCount");
        if (count < 1 || count > MostRows || count != std::floor(count))
            a.Fail(
                QStringLiteral("\"RowCount\" must be a whole number from 1 to %1").arg(MostRows));
        data.rowCount = static_cast<qsizetype>(count);
        if (a.Has(u"Columns"))
            a.Fail(QStringLiteral("rows counted by \"RowCount\" have no columns"));
    } else if (a.Has(u"DataSet")) {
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
    ReadObjects(reader, report, data.row, [&](QXmlStreamReader& r) {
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
    while (reader.readNextStartElement()) {
        if (reader.name() == u"PageHeader")
            ReadPageBand(reader, report, page.pageHeader, &page.pageHeaderOn);
        else if (reader.name() == u"PageFooter")
            ReadPageBand(reader, report, page.pageFooter, &page.pageFooterOn);
        else if (reader.name() == u"ColumnHeader")
            ReadPageBand(reader, report, page.columnHeader, nullptr);
        else if (reader.name() == u"ColumnFooter")
            ReadPageBand(reader, report, page.columnFooter, nullptr);
        else if (reader.name() == u"Band")
            page.body.append(ReadBand(reader, report));
        else if (reader.name() == u"Data")
            page.body.append(ReadDataBand(reader, report, 0));
        else
            FailAt(reader, QStringLiteral("a page cannot hold %1").arg(Quoted(reader.name())));
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    double bodyHeight = page.size.height() - page.margins.top() - page.margins.bottom();
    for (const auto* band :
         {&page.pageHeader, &page.pageFooter, &page.columnHeader, &page.columnFooter}) {
        if (*band)
            bodyHeight -= (*band)->HeightWithChildren();
    }
    if (page.size.width() <= page.margins.left() + page.margins.right() || bodyHeight <= 0)
        a.Fail(QStringLiteral(
            "the margins, page and column headers and footers leave no room on the page"));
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
            const TAttributes variable(reader, {u"Name", u"Value", u"Type"});
            const QString typeName = variable.Text(u"Type", QStringLiteral("Text"));
            const std::optional<TVariableType> type = VariableTypeFromName(typeName);
            if (!type)
                variable.Fail(
                    QStringLiteral("%1 is no variable type (Text, Date, DateTime, Number)")
                        .arg(Quoted(typeName)));
            report.variables.Declare(variable.RequiredText(u"Name"), variable.Text(u"Value"),
                                     *type);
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
