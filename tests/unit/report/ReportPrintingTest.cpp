#include "ReportPrinting.h"

#include "ReportTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TPreparedReport ThreePages()
{
    TPreparedReport report{QStringLiteral("print"), {}};
    for (const char* text : {"первая", "вторая", "третья"})
        report.pages << Page({Text(10, 10, 80, 10, QString::fromUtf8(text))}, QSizeF(148, 105));
    return report;
}

// Prints on a PDF printer and returns the texts of the sheets that came out.
QStringList Printed(int from, int to)
{
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("printed.pdf")));
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    PrintReport(ThreePages(), printer);
    QStringList sheets =
        RunTool(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")})
            .split(u'\f', Qt::SkipEmptyParts);
    for (QString& sheet : sheets)
        sheet = sheet.trimmed();
    sheets.removeAll(QString());
    EXPECT_EQ(PdfInfoField(printer.outputFileName(), QStringLiteral("Page size")), "420 x 297 pts");
    return sheets;
}

TEST(ReportPrintingTest, PrintsAllPagesOrTheChosenRange)
{
    EXPECT_EQ(Printed(0, 0), (QStringList{"первая", "вторая", "третья"}));
    EXPECT_EQ(Printed(2, 3), (QStringList{"вторая", "третья"}));
    EXPECT_EQ(Printed(3, 9), (QStringList{"третья"}));
}

} // namespace
