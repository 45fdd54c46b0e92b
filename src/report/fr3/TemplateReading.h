#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Something in a template that the report will not carry out.
struct TLeftOut {
    qint64 line = 0;
    QString object; // the object's name, or its kind where it has none
    QString what;

    friend bool operator==(const TLeftOut&, const TLeftOut&) = default;
};

// A template as read, with what was left out of it, in the order of the file.
struct TTemplateReading {
    TReportTemplate report;
    QList<TLeftOut> leftOut;
    // Data sets the template's host program filled itself: no query to run.
    QStringList dataSetsWithoutQuery;
};

// The text of a query kept beside a template for a data set of that name, if any.
using TSideQueryLookup = std::function<std::optional<QString>(const QString& dataSetName)>;

// Reads a template of either format, told apart by the root element: ours
// ("Report") or the engine's ("TfrxReport"). Throws ReportError (with the
// file's name in front) when it cannot be read at all.
TTemplateReading ReadAnyReportTemplate(const QByteArray& xml, const QString& fileName,
                                       const TSideQueryLookup& sideQueries = {});

// Throws DataError naming the data sets with no query, and how to give them one.
void RequireQueries(const TTemplateReading& reading);

// One line of the check: "line 12: MasterData1: the script ..." .
QString LeftOutLine(const TLeftOut& item);
