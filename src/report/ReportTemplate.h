#pragma once

#include "DataSource.h"
#include "Expression.h"
#include "ReportObjects.h"
#include "ReportVariables.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <variant>
#include <vector>

// A report template (".fr3" file) as the builder uses it. Objects of a band
// are placed relative to the band's top left corner, which sits on the left
// page margin.

// A text whose look changes where its condition holds for the data.
struct TConditionalText {
    TTextObject text;
    TExpression condition;
    QColor fill;  // invalid: unchanged
    QColor color; // invalid: unchanged
    std::optional<bool> bold;

    friend bool operator==(const TConditionalText&, const TConditionalText&) = default;
};

struct TChartSeriesTemplate {
    QString field;
    QString title; // empty: the field's name
    QColor color;  // invalid: the next of the chart's own colours
    std::optional<TChartKind> kind;

    friend bool operator==(const TChartSeriesTemplate&, const TChartSeriesTemplate&) = default;
};

// A chart drawn from a data set's rows (`dataSet`), or when that is empty
// from the rows of the group or data band it is placed in.
struct TChartTemplate {
    QRectF bounds;
    TChartKind kind = TChartKind::Bar;
    QString dataSet;
    QString category;
    QString categoryFormat;
    QString title;
    QString xTitle;
    QString yTitle;
    bool legend = true;
    QList<TChartSeriesTemplate> series;

    friend bool operator==(const TChartTemplate&, const TChartTemplate&) = default;
};

using TTemplateObject = std::variant<TTextObject, TLineObject, TConditionalText, TChartTemplate,
                                     TShapeObject, TPictureObject>;

// How an object of a band grows when the band is printed.
enum class TStretch {
    ToText, // downwards, as far as its text needs at its width
    ToBand, // its bottom stays as far from the band's bottom as designed
};

// Objects shift down by as much as the objects above them that they overlap
// horizontally grew, and the band by as much as its lowest object moved down.
struct TReportBand {
    double height = 0;
    QList<TTemplateObject> objects;
    std::map<qsizetype, TStretch> stretch{}; // by index into `objects`; absent: fixed
    bool startNewPage = false;
    std::vector<TReportBand> children{}; // printed right after the band, with its data

    // As designed, before anything stretches.
    double HeightWithChildren() const
    {
        double total = height;
        for (const TReportBand& child : children)
            total += child.HeightWithChildren();
        return total;
    }

    friend bool operator==(const TReportBand&, const TReportBand&) = default;
};

// Rows that share the value of `field` (in consecutive rows) form a group,
// headed and closed by its bands.
struct TGroupBand {
    QString field;
    std::optional<TReportBand> header;
    bool repeatHeader = false; // on every page the group runs onto
    bool keepTogether = false; // on one page, where it fits on one
    std::optional<TReportBand> footer;

    friend bool operator==(const TGroupBand&, const TGroupBand&) = default;
};

// A band printed once per row: the rows of a data set, of a table handed
// over in a variable (`source`), whose rows are separated by "|" and fields
// by ";", named by `columns`, or `rowCount` rows without fields. The header,
// if any, heads the rows on every page they run onto; the footer closes them.
// Details are printed after each row, their parameters bound from the row's
// fields first.
struct TDataBand {
    QString source;
    QStringList columns;
    QString dataSet;
    qsizetype rowCount = 0;
    bool keepTogether = false; // a row with its details on one page, where they fit on one
    std::optional<TReportBand> header;
    QList<TGroupBand> groups; // outermost first
    TReportBand row;
    std::vector<TDataBand> details;
    std::optional<TReportBand> footer;

    friend bool operator==(const TDataBand&, const TDataBand&) = default;
};

using TBodyBand = std::variant<TReportBand, TDataBand>;

// A page of the template with its paper, margins and bands. The pages of a
// template print one after another, each from a new sheet.
struct TTemplatePage {
    // Which sheets of the page's run a page header or footer is printed on.
    struct TSheets {
        bool first = true;
        bool last = true;

        friend bool operator==(const TSheets&, const TSheets&) = default;
    };

    QSizeF size{210, 297};
    QMarginsF margins{10, 10, 10, 10};
    std::optional<TReportBand> pageHeader;
    TSheets pageHeaderOn;
    std::optional<TReportBand> pageFooter;
    TSheets pageFooterOn;
    // Below the page header and above the page footer, on the sheets that
    // hold rows of a data band; their totals run over those rows.
    std::optional<TReportBand> columnHeader;
    std::optional<TReportBand> columnFooter;
    QList<TBodyBand> body; // in order, top to bottom

    friend bool operator==(const TTemplatePage&, const TTemplatePage&) = default;
};

struct TReportTemplate {
    QString name;
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString timeFormat = QStringLiteral("hh:mm:ss");
    QString locale;             // empty: the system's regional settings
    TReportVariables variables; // the template's defaults
    QList<TDataSetDefinition> dataSets;
    QList<TTemplatePage> pages;

    const TDataSetDefinition* FindDataSet(QStringView dataSetName) const
    {
        for (const TDataSetDefinition& dataSet : dataSets) {
            if (dataSet.name.compare(dataSetName, Qt::CaseInsensitive) == 0)
                return &dataSet;
        }
        return nullptr;
    }

    friend bool operator==(const TReportTemplate&, const TReportTemplate&) = default;
};
