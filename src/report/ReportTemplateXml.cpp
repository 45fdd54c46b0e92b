#include "ReportTemplateXml.h"

#include "AtomicFile.h"
#include "ObjectXml.h"
#include "ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

QString Quoted(QStringView name)
{
    return QStringLiteral("\"%1\"").arg(name);
}

// Reads the objects of the element the reader stands on; `nested` may take
// other child elements and tells whether it did.
template <typename Nested>
QList<TReportObject> ReadObjects(QXmlStreamReader& reader, Nested&& nested)
{
    const QString owner = reader.name().toString();
    QList<TReportObject> objects;
    while (reader.readNextStartElement()) {
        if (!ReadObject(reader, objects) && !nested(reader))
            FailAt(reader,
                   QStringLiteral("%1 cannot hold %2").arg(Quoted(owner), Quoted(reader.name())));
    }
    return objects;
}

TReportBand ReadBand(QXmlStreamReader& reader)
{
    const TAttributes a(reader, {u"Height"});
    TReportBand band;
    band.height = a.Length(u"Height");
    band.objects = ReadObjects(reader, [](QXmlStreamReader&) { return false; });
    return band;
}

TDataBand ReadDataBand(QXmlStreamReader& reader)
{
    const TAttributes a(reader, {u"Height", u"Source", u"Columns"});
    TDataBand data;
    data.row.height = a.Length(u"Height");
    data.source = a.RequiredText(u"Source");
    if (a.Has(u"Columns"))
        data.columns = a.Text(u"Columns").split(u';');
    data.row.objects = ReadObjects(reader, [&data](QXmlStreamReader& r) {
        if (r.name() != u"Header")
            return false;
        if (data.header)
            FailAt(r, QStringLiteral("a data band has one header at most"));
        data.header = ReadBand(r);
        return true;
    });
    return data;
}

void ReadPage(QXmlStreamReader& reader, TReportTemplate& report)
{
    const TAttributes a(reader, {u"Width", u"Height", u"LeftMargin", u"TopMargin", u"RightMargin",
                                 u"BottomMargin"});
    report.pageSize = QSizeF(a.Length(u"Width", report.pageSize.width()),
                             a.Length(u"Height", report.pageSize.height()));
    report.margins = QMarginsF(a.Length(u"LeftMargin", report.margins.left()),
                               a.Length(u"TopMargin", report.margins.top()),
                               a.Length(u"RightMargin", report.margins.right()),
                               a.Length(u"BottomMargin", report.margins.bottom()));
    const auto once = [&reader](std::optional<TReportBand>& band) {
        if (band)
            FailAt(reader, QStringLiteral("a page has one %1 at most").arg(Quoted(reader.name())));
        band = ReadBand(reader);
    };
    while (reader.readNextStartElement()) {
        if (reader.name() == u"PageHeader")
            once(report.pageHeader);
        else if (reader.name() == u"PageFooter")
            once(report.pageFooter);
        else if (reader.name() == u"Band")
            report.body.append(ReadBand(reader));
        else if (reader.name() == u"Data")
            report.body.append(ReadDataBand(reader));
        else
            FailAt(reader, QStringLiteral("a page cannot hold %1").arg(Quoted(reader.name())));
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    const double bodyHeight = report.pageSize.height() - report.margins.top() -
                              report.margins.bottom() -
                              (report.pageHeader ? report.pageHeader->height : 0) -
                              (report.pageFooter ? report.pageFooter->height : 0);
    if (report.pageSize.width() <= report.margins.left() + report.margins.right() ||
        bodyHeight <= 0)
        throw ReportError(
            QStringLiteral("the margins, page header and page footer leave no room on the page"));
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
    const TAttributes a(reader, {u"Name", u"DateFormat", u"TimeFormat"});
    TReportTemplate report;
    report.name = a.Text(u"Name");
    report.dateFormat = a.Text(u"DateFormat", report.dateFormat);
    report.timeFormat = a.Text(u"TimeFormat", report.timeFormat);
    bool hasPage = false;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Variable" && !hasPage) {
            const TAttributes variable(reader, {u"Name", u"Value"});
            report.variables.Set(variable.RequiredText(u"Name"), variable.Text(u"Value"));
            SkipToEndOfElement(reader);
        } else if (reader.name() == u"Page" && !hasPage) {
            ReadPage(reader, report);
            hasPage = true;
        } else {
            FailAt(reader, QStringLiteral("%1 is out of place here").arg(Quoted(reader.name())));
        }
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    if (!hasPage)
        throw ReportError(QStringLiteral("the template has no page"));
    return report;
}

TReportTemplate LoadReportTemplate(const QString& fileName)
{
    const QByteArray xml = ReadWholeFile(fileName);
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
