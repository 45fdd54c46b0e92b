#pragma once

#include "ExportFilter.h"

// PDF documents, one page per report page, with the text searchable and the
// fonts embedded.
class TPdfExportFilter final : public TExportFilter {
public:
    TPdfExportFilter();
    void Write(const TPreparedReport& report, QIODevice& device) const override;
};
