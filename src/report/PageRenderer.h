#pragma once

#include "ReportObjects.h"

#include <QPainter>
#include <QPointF>

// Draws a page's objects (not its paper) with the page's top left corner at
// `origin` in device pixels, at `pixelsPerMm` device pixels to the
// millimetre: the screen at any zoom, a printer and a PDF file alike.
// `highlighted`, when set, is the index of an object to mark as found.
void PaintPage(QPainter& painter, const TReportPage& page, const QPointF& origin,
               double pixelsPerMm, qsizetype highlighted = -1);

// The page's size in device pixels at that scale.
QSizeF PageSizeInPixels(const TReportPage& page, double pixelsPerMm);

// The height in millimetres a text needs to show all its lines at its width,
// as PaintPage lays them out; a text turned by a quarter needs its own height.
double NeededTextHeight(const TTextObject& text);
