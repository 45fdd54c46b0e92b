#pragma once

#include "PageScale.h"
#include "ReportObjects.h"

#include <QPainter>

// Draws a chart inside its bounds: title, value axis with grid lines,
// category labels (as many as fit), bars and lines, axis titles and legend.
void PaintChart(QPainter& painter, const TChartObject& chart, const TPageScale& scale);
