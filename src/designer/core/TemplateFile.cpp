/*
 * Turns template bytes into an editable document, and writes one back. Bytes are parsed first, and
 * a parse failure becomes a ReportError naming the file, line and column. When the parsed node has
 * a "TfrxReport" child, the engine's reader reads the original bytes, our writer turns its model
 * into our XML, and that XML is parsed again. The result is marked converted and carries notes for
 * the user. Otherwise the parsed tree becomes the document as it is. Saving serializes the
 * document once and hands the bytes to an atomic file write.
 */
#include "TemplateFile.h"

#include "AtomicFile.h"
#include "ReportError.h"
#include "ReportLimits.h"
#include "ReportTemplateXmlWriter.h"
#include "SideQueries.h"
#include "TemplateReading.h"
#include "TfrxResources.h"
#include "XmlText.h"

#include <QDir>

namespace {

// Both the file's bytes and the converted XML pass through here, so an error in either is reported
// under the file's name.
TXmlNode::Ptr Parsed(const QByteArray& xml, const QString& fileName)
{
    std::variant<TXmlNode::Ptr, TXmlError> parsed = ParseXml(xml);
    if (const TXmlError* error = std::get_if<TXmlError>(&parsed))
        throw ReportError(QStringLiteral("%1: line %2, column %3: %4")
                              .arg(QDir::toNativeSeparators(fileName))
                              .arg(error->line)
                              .arg(error->column)
                              .arg(error->message));
    return std::get<TXmlNode::Ptr>(std::move(parsed));
}

} // namespace

TOpenedTemplate ReadTemplateDocument(const QByteArray& xml, const QString& fileName)
{
    TXmlNode::Ptr document = Parsed(xml, fileName);
    // The parsed tree only chooses the path here; the engine's reader is given the original bytes,
    // not this tree.
    if (!document->ChildElements(u"TfrxReport").empty()) {
        // The engine's reader makes our model of it, and our writer our XML.
        // Queries kept beside the file, as docvane finds them, become the data sets' own.
        const TTemplateReading reading = ReadAnyReportTemplate(
            xml, fileName,
            fileName.isEmpty() ? TSideQueryLookup()
                               : SideQueriesBeside(fileName, TReportLimits().templateBytes));
        // The document is built from our writer's output parsed again, not from the tree read
        // above, so only our format is ever edited.
        TOpenedTemplate opened{std::make_unique<TTemplateDocument>(
                                   Parsed(WriteReportTemplateXml(reading.report), fileName)),
                               true,
                               {}};
        // This note always comes first, ahead of any left-out items and any data sets without a
        // query.
        opened.notes << Localize(QStringLiteral("qr1341"),
                                 QStringLiteral("Шаблон прочитан из формата .fr3 и будет сохранён "
                                                "в формате Taskvane; исходный файл не изменится, "
                                                "если сохранить под другим именем."));
        for (const TLeftOut& item : reading.leftOut)
            opened.notes << LeftOutLine(item);
        for (const QString& name : reading.dataSetsWithoutQuery)
            opened.notes << Localize(QStringLiteral("qr1342"),
                                     QStringLiteral("У набора данных %1 нет запроса: его "
                                                    "заполняла прежняя программа."))
                                .arg(name);
        return opened;
    }
    // Our own format: the tree is kept as parsed, not converted, with no notes.
    return {std::make_unique<TTemplateDocument>(std::move(document)), false, {}};
}

TOpenedTemplate OpenTemplateDocument(const QString& fileName)
{
    return ReadTemplateDocument(ReadWholeFile(fileName), fileName);
}

void SaveTemplateDocument(const TTemplateDocument& document, const QString& fileName)
{
    // The XML is produced in full before the write begins, so the callback only copies bytes.
    const QByteArray xml = document.Xml();
    WriteFileAtomically(fileName, FileReaders::Everyone,
                        [&](QIODevice& device) { device.write(xml); });
}
