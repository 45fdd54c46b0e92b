#pragma once

#include "Picture.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The objects a report page is made of. Every length is in millimetres, every
// position relative to the top left corner of what holds the object.

inline constexpr double DefaultFontSize = 10; // points

inline constexpr Qt::Edges AllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

struct TTextObject {
    QRectF bounds;
    QString text;
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = DefaultFontSize;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    int rotation = 0; // degrees anticlockwise: 0, 90, 180 or 270
    Qt::Edges frame;  // the sides that are framed
    double frameWidth = 0.2;
    QColor frameColor; // invalid: the text's colour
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

enum class TShapeKind { Rectangle, RoundedRectangle, Ellipse, Triangle, Diamond };

// A shape filling its bounds: a triangle stands on the bottom edge with its
// tip in the middle of the top one, a diamond touches the middle of each edge.
struct TShapeObject {
    QRectF bounds;
    TShapeKind kind = TShapeKind::Rectangle;
    double thickness = 0.2; // of the outline; 0: none
    QColor color = Qt::black;
    QColor fill; // invalid: none

    // The corners of a triangle or diamond; empty for the other kinds.
    QPolygonF Polygon() const;
    // A quarter of the shorter side for a rounded rectangle, else 0.
    double CornerRadius() const;

    friend bool operator==(const TShapeObject&, const TShapeObject&) = default;
};

// A picture in its bounds: stretched to them (keeping its proportions if
// asked), or at its own size (96 pixels to the inch); either way at the top
// left corner, or centred. What falls outside the bounds is cut off.
struct TPictureObject {
    QRectF bounds;
    TPicture picture;
    bool stretch = true;
    bool keepAspectRatio = true;
    bool center = false;

    // Where the picture is drawn, perhaps beyond the bounds.
    QRectF ImageRect() const;

    friend bool operator==(const TPictureObject&, const TPictureObject&) = default;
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

using TReportObject =
    std::variant<TTextObject, TLineObject, TChartObject, TShapeObject, TPictureObject>;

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
