#pragma once

#include "ReportObjects.h"
#include "ReportVariables.h"

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// A report template (".fr3" file) as the builder uses it. Objects of a band
// are placed relative to the band's top left corner, which sits on the left
// page margin.

struct TReportBand {
    double height = 0;
    QList<TReportObject> objects;
};

// A band printed once per row of a table handed over in a variable: rows are
// separated by "|", the fields of a row by ";", and the fields are named by
// `columns`. The header, if any, heads the rows on every page they run onto.
struct TDataBand {
    QString source;
    QStringList columns;
    std::optional<TReportBand> header;
    TReportBand row;
};

using TBodyBand = std::variant<TReportBand, TDataBand>;

struct TReportTemplate {
    QString name;
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString timeFormat = QStringLiteral("hh:mm:ss");
    TReportVariables variables; // the template's defaults
    QSizeF pageSize{210, 297};
    QMarginsF margins{10, 10, 10, 10};
    std::optional<TReportBand> pageHeader;
    std::optional<TReportBand> pageFooter;
    QList<TBodyBand> body; // in order, top to bottom
};
