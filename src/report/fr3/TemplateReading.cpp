#include "TemplateReading.h"

#include "DataError.h"
#include "Fr3TemplateReader.h"
#include "ReportError.h"
#include "ReportTemplateXml.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

bool IsFr3(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    return reader.readNextStartElement() && reader.name() == u"TfrxReport";
}

} // namespace

TTemplateReading ReadAnyReportTemplate(const QByteArray& xml, const QString& fileName,
                                       const TSideQueryLookup& sideQueries)
{
    if (!IsFr3(xml))
        return {ReadReportTemplate(xml, fileName), {}, {}};
    try {
        TTemplateReading reading = ReadFr3Template(xml, sideQueries);
        if (reading.report.name.isEmpty())
            reading.report.name = QFileInfo(fileName).completeBaseName();
        return reading;
    } catch (const ReportError& error) {
        throw ReportError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), error.Message()));
    }
}

void RequireQueries(const TTemplateReading& reading)
{
    if (reading.dataSetsWithoutQuery.isEmpty())
        return;
    QStringList files;
    for (const QString& name : reading.dataSetsWithoutQuery)
        files << name + QStringLiteral(".sql");
    throw DataError(QStringLiteral("the data set(s) %1 have no query in the template: the program "
                                   "that used it filled them; keep a query for each beside the "
                                   "template (%2), its first line \"-- connection: NAME\"")
                        .arg(reading.dataSetsWithoutQuery.join(QStringLiteral(", ")),
                             files.join(QStringLiteral(", "))),
                    reading.dataSetsWithoutQuery.first());
}

QString LeftOutLine(const TLeftOut& item)
{
    return QStringLiteral("line %1: %2: %3").arg(item.line).arg(item.object, item.what);
}
