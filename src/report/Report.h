#pragma once

#include "DataSource.h"
#include "ExportFilter.h"
#include "ReportLimits.h"
#include "ReportObjects.h"
#include "ReportTemplate.h"
#include "ReportVariables.h"

#include <QDateTime>
#include <QPrinter>
#include <QString>
#include <QStringList>

// A report as the preview and the generator handle it: the prepared pages and
// the engine's error list. Every operation clears the list and returns false
// when it failed, leaving the reasons in Errors() and the pages as they were.
class TReport {
public:
    // Builds the report from a template file with the run's variables; its
    // data sets run on `data`.
    bool Prepare(const QString& templateFile, const TReportVariables& values,
                 const QDateTime& runTime, TDataSource* data = nullptr);
    // As above from the template file's contents, read by the caller, within
    // the limits on pages and chart points.
    bool Prepare(const QByteArray& templateXml, const QString& templateFile,
                 const TReportVariables& values, const QDateTime& runTime, TDataSource* data,
                 const TReportLimits& limits);
    // As above from a template already read.
    bool Prepare(const TReportTemplate& report, const TReportVariables& values,
                 const QDateTime& runTime, TDataSource* data, const TReportLimits& limits);
    bool LoadPreparedReport(const QString& fileName);
    bool SavePreparedReport(const QString& fileName);
    bool Export(const TExportFilter& filter, const QString& fileName);
    bool Print(QPrinter& printer);

    const TPreparedReport& Prepared() const { return prepared_; }
    const QStringList& Errors() const { return errors_; }
    // Whether the last failure was a database's: a connection or a query.
    bool DataFailed() const { return dataFailed_; }
    // The data set that failed then, if one did.
    const QString& FailedDataSet() const { return failedDataSet_; }
    // Whether the last failure was a limit that the report would exceed.
    bool LimitExceeded() const { return limitExceeded_; }

private:
    template <typename Operation> bool Attempt(Operation&& operation);

    TPreparedReport prepared_;
    QStringList errors_;
    bool dataFailed_ = false;
    QString failedDataSet_;
    bool limitExceeded_ = false;
};
