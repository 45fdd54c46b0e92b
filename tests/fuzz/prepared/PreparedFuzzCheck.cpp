#include "PreparedFuzzCheck.h"

#include "FuzzCheck.h"
#include "PreparedReportXml.h"
#include "ReportError.h"

#include <QBuffer>
#include <QByteArray>

std::optional<std::string> CheckPreparedReportRoundTrip(QByteArrayView data)
{
    TPreparedReport report;
    try {
        report = ReadPreparedReport(data.toByteArray());
    } catch (const ReportError&) {
        return std::nullopt; // refused with a reason for the user
    }
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    WritePreparedReport(buffer, report);
    try {
        if (ReadPreparedReport(written) != report)
            return "the report changes when written and read again";
    } catch (const ReportError& error) {
        return std::string("the written report is refused: ") + error.what();
    }
    return std::nullopt;
}

const FuzzCheck TargetCheck = CheckPreparedReportRoundTrip;
