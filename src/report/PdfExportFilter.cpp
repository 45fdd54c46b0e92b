#include "PdfExportFilter.h"

#include "PagedOutput.h"
#include "PdfDocumentInfo.h"

#include <QBuffer>
#include <QPdfWriter>

namespace {

constexpr int Resolution = 1200;

} // namespace

TPdfExportFilter::TPdfExportFilter()
    : TExportFilter(QStringLiteral("pdf"), QStringLiteral("ExportPdf"),
                    QStringLiteral("Документ PDF"))
{}

void TPdfExportFilter::Write(const TPreparedReport& report, QIODevice& device) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        writer.setTitle(report.name);
        writer.setCreator(QStringLiteral("Taskvane"));
        PaintPages(writer, report, 0, report.pages.size() - 1, QStringLiteral("the PDF document"));
    }
    const QByteArray& pdf = buffer.data();
    const QByteArray info =
        DocumentInfoUpdate(pdf, {report.name, QStringLiteral("Taskvane"), report.name,
                                 QStringLiteral("Taskvane"), QDateTime::currentDateTime()});
    device.write(pdf);
    device.write(info);
}
