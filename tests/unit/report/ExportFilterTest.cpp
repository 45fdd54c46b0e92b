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

// A page of drawings: a text framed on its left, a turned underlined text, a blue
// ellipse and a picture (red left, green right).
TPreparedReport Drawings()
{
    TTextObject framed = Text(10, 10, 30, 10, QStringLiteral("Рамка"));
    framed.frame = Qt::LeftEdge;
    framed.frameWidth = 1;
    framed.frameColor = Qt::red;
    TTextObject turned = Text(45, 10, 8, 40, QStringLiteral("1200"));
    turned.rotation = 90;
    turned.underline = true;
    TShapeObject ellipse;
    ellipse.bounds = QRectF(60, 10, 30, 20);
    ellipse.kind = TShapeKind::Ellipse;
    ellipse.fill = Qt::blue;
    return TPreparedReport{
        QStringLiteral("Рисунки"),
        {Page({framed, turned, ellipse, Picture(QRectF(10, 30, 30, 20), RedGreenImage(96))},
              QSizeF(100, 60))}};
}

class ExportFilterTest : public testing::Test {
protected:
    QString Exported(const char* type, const TPreparedReport& report = TwoPages())
    {
        const QString fileName = folder.filePath(QStringLiteral("report.") + type);
        const TExportFilter* filter = FindExportFilter(QString::fromLatin1(type));
        EXPECT_NO_THROW(filter->Export(report, fileName));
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

TEST_F(ExportFilterTest, PdfDrawsFramesShapesAndPicturesAsTheScreenDoes)
{
    const QString pdf = Exported("pdf", Drawings());
    // 254 dots to the inch: 10 pixels to the millimetre.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, folder.filePath(QStringLiteral("page"))});
    const QImage page(folder.filePath(QStringLiteral("page.png")));
    ASSERT_NEAR(page.width(), 1000, 1);
    ASSERT_NEAR(page.height(), 600, 1);
    const auto at = [&](double x, double y) {
        return QColor(page.pixel(int(x * 10), int(y * 10)));
    };
    EXPECT_EQ(at(10.2, 15), QColor(Qt::red)) << "the framed left side";
    EXPECT_EQ(at(40, 15), QColor(Qt::white)) << "no right side";
    EXPECT_EQ(at(75, 20), QColor(Qt::blue)) << "the ellipse's middle";
    EXPECT_EQ(at(61, 11), QColor(Qt::white)) << "outside the ellipse";
    // The picture, stretched and keeping its shape: 30 × 15 mm from 10, 30.
    EXPECT_GT(at(15, 37).red(), 240);
    EXPECT_LT(at(15, 37).green(), 20);
    EXPECT_GT(at(35, 37).green(), 240);
    EXPECT_EQ(at(20, 47), QColor(Qt::white)) << "below the picture";
}

TEST_F(ExportFilterTest, HtmlShowsPicturesAsImagesAndDrawsShapesAndFrames)
{
    QXmlStreamReader html(ReadFile(Exported("html", Drawings())));
    QStringList textStyles;
    QStringList ellipses;
    QString imageSource;
    QString imageStyle;
    while (!html.atEnd()) {
        if (html.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = html.attributes();
        if (html.name() == u"div" && attributes.value(QStringLiteral("class")) == u"text") {
            textStyles << attributes.value(QStringLiteral("style")).toString();
        } else if (html.name() == u"ellipse") {
            QStringList values;
            for (const char* name : {"cx", "cy", "rx", "ry", "fill"})
                values << attributes.value(QString::fromLatin1(name)).toString();
            ellipses << values.join(u' ');
        } else if (html.name() == u"img" && imageSource.isEmpty()) {
            imageSource = attributes.value(QStringLiteral("src")).toString();
            imageStyle = attributes.value(QStringLiteral("style")).toString();
        }
    }
    ASSERT_FALSE(html.hasError()) << html.errorString();
    EXPECT_EQ(ellipses, QStringList("75 20 15 10 #0000ff"));
    const QString prefix = QStringLiteral("data:image/png;base64,");
    ASSERT_TRUE(imageSource.startsWith(prefix)) << imageSource.left(40);
    EXPECT_EQ(QByteArray::fromBase64(imageSource.sliced(prefix.size()).toLatin1()),
              ImageFile(RedGreenImage(96), "PNG"))
        << "the picture's own file";
    EXPECT_EQ(imageStyle, "left:0mm;top:0mm;width:30mm;height:15mm");
    ASSERT_EQ(textStyles.size(), 3) << "the turned text sits in a box of its own";
    EXPECT_TRUE(textStyles[0].contains(QStringLiteral("border-left:1mm solid #ff0000")))
        << textStyles[0];
    EXPECT_FALSE(textStyles[0].contains(QStringLiteral("border-top"))) << textStyles[0];
    EXPECT_TRUE(textStyles[2].contains(QStringLiteral("transform:rotate(-90deg)")))
        << textStyles[2];
    EXPECT_TRUE(textStyles[2].contains(QStringLiteral("text-decoration:underline")))
        << "decorations do not reach into a box placed on its own: " << textStyles[2];
    EXPECT_FALSE(textStyles[1].contains(QStringLiteral("text-decoration"))) << textStyles[1];
    EXPECT_TRUE(textStyles[2].contains(QStringLiteral("left:-16mm;top:16mm;width:40mm;height:8mm")))
        << textStyles[2];
}

TEST_F(ExportFilterTest, SpreadsheetLeavesShapesAndPicturesOut)
{
    const QByteArray sheet = ReadFile(Exported("xls", Drawings()));
    EXPECT_EQ(sheet.count("<Cell "), 2) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("Рамка"));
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
