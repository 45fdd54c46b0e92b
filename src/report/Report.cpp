#include "Report.h"

#include "DataError.h"
#include "LimitError.h"
#include "PreparedReportXml.h"
#include "ReportBuilder.h"
#include "ReportError.h"
#include "ReportPrinting.h"
#include "ReportTemplateXml.h"

template <typename Operation> bool TReport::Attempt(Operation&& operation)
{
    errors_.clear();
    dataFailed_ = false;
    failedDataSet_.clear();
    limitExceeded_ = false;
    try {
        operation();
        return true;
    } catch (const LimitError& error) {
        errors_ << error.Message();
        limitExceeded_ = true;
        return false;
    } catch (const DataError& error) {
        errors_ << error.Message();
        dataFailed_ = true;
        failedDataSet_ = error.DataSet();
        return false;
    } catch (const ReportError& error) {
        errors_ << error.Message();
        return false;
    }
}

bool TReport::Prepare(const QString& templateFile, const TReportVariables& values,
                      const QDateTime& runTime, TDataSource* data)
{
    return Attempt(
        [&] { prepared_ = BuildReport(LoadReportTemplate(templateFile), values, runTime, data); });
}

bool TReport::Prepare(const QByteArray& templateXml, const QString& templateFile,
                      const TReportVariables& values, const QDateTime& runTime, TDataSource* data,
                      const TReportLimits& limits)
{
    return Attempt([&] {
        prepared_ = BuildReport(ReadReportTemplate(templateXml, templateFile), values, runTime,
                                data, limits);
    });
}

bool TReport::Prepare(const TReportTemplate& report, const TReportVariables& values,
                      const QDateTime& runTime, TDataSource* data, const TReportLimits& limits)
{
    return Attempt([&] { prepared_ = BuildReport(report, values, runTime, data, limits); });
}

bool TReport::LoadPreparedReport(const QString& fileName)
{
    return Attempt([&] { prepared_ = ::LoadPreparedReport(fileName); });
}

bool TReport::SavePreparedReport(const QString& fileName)
{
    return Attempt([&] { ::SavePreparedReport(fileName, prepared_); });
}

bool TReport::Export(const TExportFilter& filter, const QString& fileName)
{
    return Attempt([&] { filter.Export(prepared_, fileName); });
}

bool TReport::Print(QPrinter& printer)
{
    return Attempt([&] { PrintReport(prepared_, printer); });
}
