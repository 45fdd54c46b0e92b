#include "TemplateFuzzCheck.h"

#include "FuzzCheck.h"
#include "ReportError.h"
#include "ReportTemplateXml.h"

#include <QByteArray>
#include <exception>

std::optional<std::string> CheckReportTemplate(QByteArrayView data)
{
    try {
        (void)ReadReportTemplate(data.toByteArray());
    } catch (const ReportError&) {
        // Refused with a reason for the user.
    } catch (const std::exception& error) {
        return std::string("an error that is not a report error: ") + error.what();
    }
    return std::nullopt;
}

const FuzzCheck TargetCheck = CheckReportTemplate;
