#pragma once

#include "ReportObjects.h"
#include "ReportTemplate.h"

#include <vector>

// Where a band's objects go once its stretching texts have grown.
struct TBandShape {
    struct TMove {
        double down = 0;   // the object's top moves down by this
        double taller = 0; // and its height grows by this
    };

    double height = 0;
    std::vector<TMove> moves; // one per object of the band; empty: all as designed
};

// The shape of `band` whose objects, filled in, are `objects` (one per object
// of the band, in order, placed relative to the band). Texts that stretch to
// their text grow as far as it needs; then each object moves down by the
// largest growth of the objects wholly above it that it overlaps horizontally;
// the band grows as far as its lowest object moved down, and the objects that
// stretch to the band (left out of that) keep their distance from its bottom.
TBandShape StretchBand(const TReportBand& band, const QList<TReportObject>& objects);

// Moves and resizes `objects` from `first` on, which were placed as designed.
void Reshape(QList<TReportObject>& objects, qsizetype first, const TBandShape& shape);
