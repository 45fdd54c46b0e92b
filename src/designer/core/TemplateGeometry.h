#pragma once

#include "XmlNode.h"

#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <utility>
#include <vector>

// Millimetre geometry read from and written to the template's elements, with
// the engine's defaults where an attribute is left out.

struct TPageGeometry {
    QSizeF size;
    QMarginsF margins;

    // The width that bands and their objects have.
    double BandWidth() const { return size.width() - margins.left() - margins.right(); }
};

using TAttributeValues = QList<QPair<QString, QString>>;

TPageGeometry PageGeometry(const TXmlNode& page);
TAttributeValues PageAttributes(const TPageGeometry& geometry);

double BandHeight(const TXmlNode& band);

// An object's box in its band; a line's is the box its ends span.
QRectF ObjectRect(const TXmlNode& object);
// The attributes that put the object in `rect`; a line keeps its direction,
// its ends at the corners of the new box.
TAttributeValues ObjectRectAttributes(const TXmlNode& object, const QRectF& rect);

QLineF LineOf(const TXmlNode& line);

// A band of a page where the designer shows it: its top below the page's top
// margin as the bands follow one another in the order they print, and how
// deep it nests in data bands.
struct TPlacedBand {
    TXmlNode* band = nullptr;
    double top = 0;
    double height = 0;
    int depth = 0;
};

std::vector<TPlacedBand> PlacedBands(const TXmlNode& page);

// The shift that brings an end of the span [low, high] onto an end of one of
// `others`, the smallest within `reach`; nothing when no end is that near.
// Spans are an object's extent across or down, so that a box dragged near
// another lines up with its edges.
std::optional<double> EdgeSnap(double low, double high,
                               const std::vector<std::pair<double, double>>& others, double reach);
