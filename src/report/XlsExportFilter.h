#pragma once

#include "ExportFilter.h"

// An Excel XML spreadsheet (".xls"): one worksheet that holds the texts of all
// pages in order. Texts at the same height of a page share a row; texts that
// start at the same distance from the left edge share a column, so a report's
// table comes out as a table. Lines are left out.
class TXlsExportFilter final : public TExportFilter {
public:
    TXlsExportFilter();
    void Write(const TPreparedReport& report, QIODevice& device) const override;
};
