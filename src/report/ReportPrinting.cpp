#include "ReportPrinting.h"

#include "PagedOutput.h"
#include "ReplacementFile.h"

#include <algorithm>

void PrintReport(const TPreparedReport& report, QPrinter& printer)
{
    const qsizetype count = report.pages.size();
    const bool ranged = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const qsizetype first = ranged ? printer.fromPage() - 1 : 0;
    const qsizetype last = ranged && printer.toPage() > 0
                               ? std::min<qsizetype>(printer.toPage(), count) - 1
                               : count - 1;
    const QString name = printer.outputFileName().isEmpty()
                             ? QStringLiteral("printer \"%1\"").arg(printer.printerName())
                             : printer.outputFileName();
    printer.setFullPage(true);
    const QString target = printer.outputFileName();
    if (target.isEmpty()) {
        PaintPages(printer, report, first, last, name);
        return;
    }
    // A file printed for other people is made new like an export; the
    // printer opens it by name.
    ReplacementFile file(target, FileReaders::Everyone);
    file.Device().close();
    printer.setOutputFileName(file.TemporaryPath());
    try {
        PaintPages(printer, report, first, last, name);
    } catch (...) {
        printer.setOutputFileName(target);
        throw;
    }
    printer.setOutputFileName(target);
    file.Commit();
}
