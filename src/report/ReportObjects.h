#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The objects a report page is made of. Every length is in millimetres, every
// position relative to the top left corner of what holds the object.

inline constexpr double DefaultFontSize = 10; // points

struct TTextObject {
    QRectF bounds;
    QString text;
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = DefaultFontSize;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool frame = false;
    QColor color = Qt::black;
    QColor fill; // invalid: no background
    // In a template: a value that is numerically zero prints empty.
    bool hideZeros = false;

    friend bool operator==(const TTextObject&, const TTextObject&) = default;
};

struct TLineObject {
    QPointF from;
    QPointF to;
    double thickness = 0.2;
    QColor color = Qt::black;

    friend bool operator==(const TLineObject&, const TLineObject&) = default;
};

enum class TChartKind { Bar, Line };

struct TChartSeries {
    QString title;
    QColor color;
    TChartKind kind = TChartKind::Bar;
    QList<std::optional<double>> values; // one per category; nothing: no value

    friend bool operator==(const TChartSeries&, const TChartSeries&) = default;
};

// A chart with its data: categories along the horizontal axis, one value
// per category and series up the vertical one.
struct TChartObject {
    QRectF bounds;
    QString title;
    QString xTitle;
    QString yTitle;
    bool legend = true;
    QStringList categories;
    QList<TChartSeries> series;

    friend bool operator==(const TChartObject&, const TChartObject&) = default;
};

using TReportObject = std::variant<TTextObject, TLineObject, TChartObject>;

// One finished page: objects at their final places.
struct TReportPage {
    QSizeF size;
    QList<TReportObject> objects;

    friend bool operator==(const TReportPage&, const TReportPage&) = default;
};

// A finished report: what the preview shows, prints and exports, with no
// reference to the template it was built from.
struct TPreparedReport {
    QString name;
    QList<TReportPage> pages;

    friend bool operator==(const TPreparedReport&, const TPreparedReport&) = default;
};
