#include "ExportFilter.h"

#include "PdfDocumentInfo.h"
#include "Report.h"
#include "ReportError.h"
#include "ReportTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Two pages of different sizes; texts in an order the page order gives away.
TPreparedReport TwoPages()
{
    TTextObject bold = Text(10, 10, 40, 6, QStringLiteral("Оборудование"));
    bold.bold = true;
    return TPreparedReport{
        QStringLiteral("Суточный отчёт"),
        {Page({bold, Text(50, 10, 30, 6, QStringLiteral("Факт")), Line(10, 16, 80, 16),
               Text(10, 16, 40, 6, QStringLiteral("Печь \"1\" <A&B>")),
               Text(50, 16, 30, 6, QStringLiteral("1200"))}),
         Page({Text(10, 10, 40, 6, QStringLiteral("Компрессор")),
               Text(50, 10.3, 30, 6, QStringLiteral("7,5"))},
              QSizeF(297, 210))}};
}

class ExportFilterTest : public testing::Test {
protected:
    QString Exported(const char* type)
    {
        const QString fileName = folder.filePath(QStringLiteral("report.") + type);
        const TExportFilter* filter = FindExportFilter(QString::fromLatin1(type));
        EXPECT_NO_THROW(filter->Export(TwoPages(), fileName));
        return fileName;
    }

    QTemporaryDir folder;
};

TEST_F(ExportFilterTest, RegistryOffersPdfHtmlAndSpreadsheet)
{
    QStringList types;
    for (const TExportFilter* filter : ExportFilters()) {
        types << filter->Type();
        EXPECT_FALSE(filter->Description().isEmpty());
        EXPECT_FALSE(filter->DescriptionKey().isEmpty());
    }
    EXPECT_EQ(types, (QStringList{"pdf", "html", "xls"}));
    EXPECT_EQ(FindExportFilter(u"PDF"), ExportFilters().first());
    EXPECT_EQ(FindExportFilter(u"doc"), nullptr);
    EXPECT_EQ(FindExportFilter(u""), nullptr);
}

TEST_F(ExportFilterTest, PdfHoldsTheTextsPagesAndDocumentInfo)
{
    const QString pdf = Exported("pdf");

    const QStringList pages =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(u'\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Оборудование")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Печь \"1\" <A&B>")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Компрессор")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Компрессор")));

    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Author")), "Taskvane");
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Subject")), "Суточный отчёт");
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Title")), "Суточный отчёт");
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), "2");
    const QString sizes =
        RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QStringLiteral("2"), pdf});
    EXPECT_TRUE(sizes.contains(QStringLiteral("Page    1 size:  595 x 842 pts (A4)"))) << sizes;
    EXPECT_TRUE(sizes.contains(QStringLiteral("Page    2 size:  842 x 595 pts (A4)"))) << sizes;
}

TEST_F(ExportFilterTest, DocumentInfoNeedsAPdfTrailer)
{
    EXPECT_THROW(DocumentInfoUpdate("%PDF-1.4\nno trailer here", {}), ReportError);
    EXPECT_THROW(DocumentInfoUpdate("trailer\n<< /Size 3 >>\nstartxref\n9\n%%EOF\n", {}),
                 ReportError);
}

TEST_F(ExportFilterTest, HtmlIsWellFormedWithThePagesInOrder)
{
    QXmlStreamReader html(ReadFile(Exported("html")));
    int pages = 0;
    QStringList texts;
    while (!html.atEnd()) {
        if (html.readNext() != QXmlStreamReader::StartElement || html.name() != u"div")
            continue;
        const QStringView kind = html.attributes().value(QStringLiteral("class"));
        if (kind == u"page")
            ++pages;
        else if (kind == u"text")
            texts << html.readElementText();
    }
    EXPECT_FALSE(html.hasError()) << html.errorString();
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(texts, (QStringList{"Оборудование", "Факт", "Печь \"1\" <A&B>", "1200", "Компрессор",
                                  "7,5"}));
}

TEST_F(ExportFilterTest, SpreadsheetPutsTextsIntoRowsAndColumns)
{
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    QXmlStreamReader sheet(ReadFile(Exported("xls")));
    QList<QStringList> rows; // "column:type:text" per cell
    int column = 0;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        EXPECT_EQ(sheet.namespaceUri(), ss) << sheet.name().toString();
        if (sheet.name() == u"Row") {
            rows.append(QStringList());
        } else if (sheet.name() == u"Cell") {
            column = sheet.attributes().value(ss, QStringLiteral("Index")).toInt();
        } else if (sheet.name() == u"Data") {
            const QString type = sheet.attributes().value(ss, QStringLiteral("Type")).toString();
            rows.last()
                << QStringLiteral("%1:%2:%3").arg(column).arg(type, sheet.readElementText());
        }
    }
    EXPECT_FALSE(sheet.hasError()) << sheet.errorString();
    EXPECT_EQ(rows, (QList<QStringList>{{"1:String:Оборудование", "2:String:Факт"},
                                        {"1:String:Печь \"1\" <A&B>", "2:Number:1200"},
                                        {"1:String:Компрессор", "2:String:7,5"}}));
}

// Writes part of a document, then fails.
class FailingFilter final : public TExportFilter {
public:
    FailingFilter()
        : TExportFilter(QStringLiteral("bad"), QStringLiteral("bad"), QStringLiteral("bad"))
    {}
    void Write(const TPreparedReport&, QIODevice& device) const override
    {
        device.write("partial");
        throw ReportError(QStringLiteral("the disk is full"));
    }
};

TEST_F(ExportFilterTest, FailedExportKeepsTheEarlierFileAndListsTheError)
{
    const QString fileName = folder.filePath(QStringLiteral("earlier.pdf"));
    WriteFile(fileName, "earlier");
    TReport report;

    EXPECT_FALSE(report.Export(FailingFilter(), fileName));

    EXPECT_EQ(report.Errors(), QStringList("the disk is full"));
    EXPECT_EQ(ReadFile(fileName), "earlier");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList("earlier.pdf"));
}

TEST_F(ExportFilterTest, UnwritableTargetIsAnError)
{
    TReport report;
    const QString fileName = folder.filePath(QStringLiteral("missing/report.html"));
    EXPECT_FALSE(report.Export(*FindExportFilter(u"html"), fileName));
    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_TRUE(report.Errors().first().startsWith(QStringLiteral("cannot write ") + fileName))
        << report.Errors().first();
}

} // namespace
