#include "ExportFilter.h"

#include "AtomicFile.h"
#include "HtmlExportFilter.h"
#include "PdfExportFilter.h"
#include "XlsExportFilter.h"

#include <algorithm>

TExportFilter::TExportFilter(QString type, QString descriptionKey, QString description)
    : type_(std::move(type)), descriptionKey_(std::move(descriptionKey)),
      description_(std::move(description))
{}

void TExportFilter::Export(const TPreparedReport& report, const QString& fileName) const
{
    // An export is for other people: the user's normal mode, not the program's own.
    WriteFileAtomically(fileName, FileReaders::Everyone,
                        [&](QIODevice& device) { Write(report, device); });
}

const QList<const TExportFilter*>& ExportFilters()
{
    static const TPdfExportFilter pdf;
    static const THtmlExportFilter html;
    static const TXlsExportFilter xls;
    static const QList<const TExportFilter*> filters{&pdf, &html, &xls};
    return filters;
}

const TExportFilter* FindExportFilter(QStringView type)
{
    const auto& filters = ExportFilters();
    const auto found = std::find_if(filters.begin(), filters.end(), [type](const auto* filter) {
        return filter->Type().compare(type, Qt::CaseInsensitive) == 0;
    });
    return found == filters.end() ? nullptr : *found;
}
