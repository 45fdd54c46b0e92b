#include "XlsExportFilter.h"

#include "ObjectXml.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr double PointsPerMm = 72 / 25.4;
// Edges closer than this are the same row or column.
constexpr double Snap = 0.5;
constexpr double LastColumnWidthMm = 30;

const QString SpreadsheetNamespace = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");

// Sorted left edges, one per column.
std::vector<double> ColumnEdges(const TPreparedReport& report)
{
    std::vector<double> lefts;
    for (const TReportPage& page : report.pages) {
        for (const TReportObject& object : page.objects) {
            if (const auto* text = std::get_if<TTextObject>(&object))
                lefts.push_back(text->bounds.left());
        }
    }
    std::sort(lefts.begin(), lefts.end());
    std::vector<double> edges;
    for (const double left : lefts) {
        if (edges.empty() || left - edges.back() > Snap)
            edges.push_back(left);
    }
    return edges;
}

int ColumnOf(const std::vector<double>& edges, double left)
{
    const auto next = std::upper_bound(edges.begin(), edges.end(), left + Snap);
    return static_cast<int>(next - edges.begin()) - 1;
}

// The texts of one row, by column; texts that fall into one cell are joined.
using TRowCells = std::map<int, std::vector<const TTextObject*>>;

std::vector<TRowCells> PageRows(const TReportPage& page, const std::vector<double>& edges)
{
    std::vector<const TTextObject*> texts;
    for (const TReportObject& object : page.objects) {
        if (const auto* text = std::get_if<TTextObject>(&object))
            texts.push_back(text);
    }
    std::stable_sort(texts.begin(), texts.end(), [](const auto* a, const auto* b) {
        return a->bounds.top() < b->bounds.top();
    });
    std::vector<TRowCells> rows;
    double rowTop = 0;
    for (const TTextObject* text : texts) {
        if (rows.empty() || text->bounds.top() - rowTop > Snap) {
            rows.emplace_back();
            rowTop = text->bounds.top();
        }
        rows.back()[ColumnOf(edges, text->bounds.left())].push_back(text);
    }
    return rows;
}

// Plain decimal numbers become numeric cells, so that they can be summed.
bool IsNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return number.match(text).hasMatch();
}

void WriteStyles(QXmlStreamWriter& writer)
{
    writer.writeStartElement(QStringLiteral("Styles"));
    writer.writeStartElement(QStringLiteral("Style"));
    writer.writeAttribute(QStringLiteral("ss:ID"), QStringLiteral("Bold"));
    writer.writeEmptyElement(QStringLiteral("Font"));
    writer.writeAttribute(QStringLiteral("ss:Bold"), QStringLiteral("1"));
    writer.writeEndElement();
    writer.writeEndElement();
}

void WriteCell(QXmlStreamWriter& writer, int column, const std::vector<const TTextObject*>& texts)
{
    QStringList parts;
    for (const TTextObject* text : texts)
        parts << text->text;
    const QString value = XmlSafeText(parts.join(u' '));
    writer.writeStartElement(QStringLiteral("Cell"));
    writer.writeAttribute(QStringLiteral("ss:Index"), QString::number(column + 1));
    if (texts.front()->bold)
        writer.writeAttribute(QStringLiteral("ss:StyleID"), QStringLiteral("Bold"));
    writer.writeStartElement(QStringLiteral("Data"));
    writer.writeAttribute(QStringLiteral("ss:Type"),
                          IsNumber(value) ? QStringLiteral("Number") : QStringLiteral("String"));
    writer.writeCharacters(value);
    writer.writeEndElement();
    writer.writeEndElement();
}

} // namespace

TXlsExportFilter::TXlsExportFilter()
    : TExportFilter(QStringLiteral("xls"), QStringLiteral("ExportXls"),
                    QStringLiteral("Таблица Excel (XML)"))
{}

void TXlsExportFilter::Write(const TPreparedReport& report, QIODevice& device) const
{
    const std::vector<double> edges = ColumnEdges(report);
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeProcessingInstruction(QStringLiteral("mso-application"),
                                      QStringLiteral("progid=\"Excel.Sheet\""));
    // Elements in the default namespace, attributes with the "ss" prefix, as
    // spreadsheet programs write this format themselves.
    writer.writeStartElement(QStringLiteral("Workbook"));
    writer.writeAttribute(QStringLiteral("xmlns"), SpreadsheetNamespace);
    writer.writeAttribute(QStringLiteral("xmlns:ss"), SpreadsheetNamespace);
    WriteStyles(writer);
    writer.writeStartElement(QStringLiteral("Worksheet"));
    // Excel allows 31 characters and none of []:*?/\ in a sheet name.
    QString sheet = report.name.isEmpty() ? QStringLiteral("Report") : report.name;
    sheet.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    writer.writeAttribute(QStringLiteral("ss:Name"), XmlSafeText(sheet.left(31)));
    writer.writeStartElement(QStringLiteral("Table"));
    for (size_t i = 0; i < edges.size(); ++i) {
        const double width = i + 1 < edges.size() ? edges[i + 1] - edges[i] : LastColumnWidthMm;
        writer.writeEmptyElement(QStringLiteral("Column"));
        writer.writeAttribute(QStringLiteral("ss:Width"),
                              NumberText(std::round(width * PointsPerMm * 10) / 10));
    }
    for (const TReportPage& page : report.pages) {
        for (const TRowCells& row : PageRows(page, edges)) {
            writer.writeStartElement(QStringLiteral("Row"));
            for (const auto& [column, texts] : row)
                WriteCell(writer, column, texts);
            writer.writeEndElement();
        }
    }
    writer.writeEndDocument();
}
