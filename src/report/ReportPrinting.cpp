#include "ReportPrinting.h"

#include "PagedOutput.h"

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
    PaintPages(printer, report, first, last, name);
}
