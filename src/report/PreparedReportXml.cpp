#include "PreparedReportXml.h"

#include "AtomicFile.h"
#include "ObjectXml.h"
#include "ReportError.h"

#include <QDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

constexpr int FormatVersion = 1;

TReportPage ReadPage(QXmlStreamReader& reader, TPictureTable& pictures)
{
    const TAttributes a(reader, {u"Width", u"Height"});
    TReportPage page;
    page.size = QSizeF(a.Length(u"Width"), a.Length(u"Height"));
    if (page.size.isEmpty())
        a.Fail(QStringLiteral("a page needs a width and a height"));
    while (reader.readNextStartElement()) {
        if (!ReadObject(reader, page.objects, &pictures))
            FailAt(reader, QStringLiteral("a page cannot hold \"%1\"").arg(reader.name()));
    }
    return page;
}

} // namespace

TPreparedReport ReadPreparedReport(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement())
        FailAt(reader, reader.hasError() ? reader.errorString()
                                         : QStringLiteral("the file holds no prepared report"));
    if (reader.name() != u"PreparedReport")
        FailAt(reader, QStringLiteral("\"%1\" is not a prepared report").arg(reader.name()));
    const TAttributes a(reader, {u"Version", u"Name"});
    if (a.Text(u"Version") != QString::number(FormatVersion))
        a.Fail(
            QStringLiteral("prepared report version \"%1\" is not known").arg(a.Text(u"Version")));
    TPreparedReport report;
    report.name = a.Text(u"Name");
    TPictureTable pictures;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"Page")
            FailAt(reader,
                   QStringLiteral("a prepared report cannot hold \"%1\"").arg(reader.name()));
        report.pages.append(ReadPage(reader, pictures));
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    if (report.pages.isEmpty())
        throw ReportError(QStringLiteral("the prepared report has no pages"));
    return report;
}

void WritePreparedReport(QIODevice& device, const TPreparedReport& report)
{
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("PreparedReport"));
    writer.writeAttribute(QStringLiteral("Version"), QString::number(FormatVersion));
    writer.writeAttribute(QStringLiteral("Name"), XmlSafeText(report.name));
    TPictureTable pictures;
    for (const TReportPage& page : report.pages) {
        writer.writeStartElement(QStringLiteral("Page"));
        writer.writeAttribute(QStringLiteral("Width"), NumberText(page.size.width()));
        writer.writeAttribute(QStringLiteral("Height"), NumberText(page.size.height()));
        for (const TReportObject& object : page.objects)
            WriteObject(writer, object, &pictures);
        writer.writeEndElement();
    }
    writer.writeEndDocument();
}

TPreparedReport LoadPreparedReport(const QString& fileName)
{
    const QByteArray xml = ReadWholeFile(fileName);
    try {
        return ReadPreparedReport(xml);
    } catch (const ReportError& error) {
        throw ReportError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), error.Message()));
    }
}

void SavePreparedReport(const QString& fileName, const TPreparedReport& report)
{
    WriteFileAtomically(fileName, FileReaders::Owner,
                        [&](QIODevice& device) { WritePreparedReport(device, report); });
}
