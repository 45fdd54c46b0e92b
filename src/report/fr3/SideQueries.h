#pragma once

#include "TemplateReading.h"

#include <QString>

// Queries kept beside an engine's template for the data sets its host
// program filled: "NAME.sql" in the template's folder, each read only if it
// is a regular file of at most maxBytes. A name that would reach out of
// the folder has none.
TSideQueryLookup SideQueriesBeside(const QString& templateFile, qint64 maxBytes);
