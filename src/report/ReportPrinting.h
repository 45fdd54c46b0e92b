#pragma once

#include "ReportObjects.h"

#include <QPrinter>

// Prints the pages in the printer's page range (all when it has none) on
// full sheets of each page's size; a printer's output file is replaced by a
// new file of the user's normal mode. Throws ReportError when printing fails.
void PrintReport(const TPreparedReport& report, QPrinter& printer);
