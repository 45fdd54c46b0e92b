#include "TemplateFuzzCheck.h"

#include "FuzzCheck.h"
#include "ReportError.h"
#include "ReportTemplateXml.h"
#include "ReportTemplateXmlWriter.h"

#include <QByteArray>
#include <exception>

std::optional<std::string> CheckReportTemplate(QByteArrayView data)
{
    TReportTemplate report;
    try {
        report = ReadReportTemplate(data.toByteArray());
    } catch (const ReportError&) {
        return std::nullopt; // refused with a reason for the user
    } catch (const std::exception& error) {
        return std::string("an error that is not a report error: ") + error.what();
    }
    // Whatever is read is written back so that it reads the same.
    const QByteArray written = WriteReportTemplateXml(report);
    try {
        if (ReadReportTemplate(written) != report)
            return "the written template reads back different:\n" + written.toStdString();
    } catch (const ReportError& error) {
        return "the written template is refused: " + error.Message().toStdString() + "\n" +
               written.toStdString();
    }
    return std::nullopt;
}

const FuzzCheck TargetCheck = CheckReportTemplate;
