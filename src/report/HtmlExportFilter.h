#pragma once

#include "ExportFilter.h"

// One HTML file with the pages in order, each object at its place in
// millimetres; lines are drawn by an SVG image behind each page's texts.
class THtmlExportFilter final : public TExportFilter {
public:
    THtmlExportFilter();
    void Write(const TPreparedReport& report, QIODevice& device) const override;
};
