#pragma once

#include "TemplateReading.h"

#include <QByteArray>

// Reads a template of the engine's own ("TfrxReport") into ours: what the
// model has a place for comes across, the rest is listed as left out
// (scripts and event handlers are never run). Throws ReportError for a file
// that is no such template or no XML at all.
TTemplateReading ReadFr3Template(const QByteArray& xml, const TSideQueryLookup& sideQueries = {});
