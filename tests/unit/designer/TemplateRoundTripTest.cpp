/*
 * Replays every example and corpus template through the designer's open-and-save path and checks
 * that nothing the engine reads changes. A file may be refused only when it is not XML, or when it
 * is an engine-format template that the engine's own reader also refuses. Otherwise the saved text
 * must not change on a second save. It must also read into the same report model as the engine's
 * reading of the original, and when no conversion happened it must be Equivalent to the original.
 * Further single tests cover byte-exact saving, locked objects, conversion and error positions.
 */
#include "ReportError.h"
#include "ReportTemplateXml.h"
#include "TemplateFile.h"
#include "TemplateReading.h"
#include "XmlText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// EXPECT is used because ASSERT works only in functions that return void. A file that fails to
// open reads as empty.
QByteArray Contents(const QString& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(fileName);
    return file.readAll();
}

// Reads to the end only to find out whether the parser met an error.
bool WellFormed(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Every template of the examples and of the template corpus the tests replay.
std::vector<std::string> TemplateFiles()
{
    // The examples folder gives only its .fr3 files, while every file in the corpus folder is
    // replayed. Names are sorted, so parameter indices stay stable between runs.
    std::vector<std::string> files;
    for (const QString& folder :
         {QStringLiteral(TASKVANE_EXAMPLES_DIR), QStringLiteral(TASKVANE_TEMPLATE_CORPUS_DIR)}) {
        const QDir dir(folder);
        const QStringList filters =
            folder.endsWith(u"examples") ? QStringList{QStringLiteral("*.fr3")} : QStringList{};
        for (const QString& name : dir.entryList(filters, QDir::Files, QDir::Name))
            files.push_back(dir.filePath(name).toStdString());
    }
    return files;
}

class TemplateRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(TemplateRoundTrip, OpenAndSaveGivesAnEquivalentDocumentTheEngineReadsAlike)
{
    const QString fileName = QString::fromStdString(GetParam());
    const QByteArray original = Contents(fileName);
    TOpenedTemplate opened;
    try {
        opened = ReadTemplateDocument(original, fileName);
    } catch (const ReportError&) {
        // Only what is no XML, or an engine's template the engine cannot read, is refused.
        if (WellFormed(original)) {
            // A well-formed file may be refused only when its root is TfrxReport and the engine's
            // reader throws on it too. A file that is not XML needs no further checks.
            QXmlStreamReader reader(original);
            ASSERT_TRUE(reader.readNextStartElement());
            EXPECT_EQ(reader.name(), u"TfrxReport");
            EXPECT_THROW((void)ReadAnyReportTemplate(original, fileName), ReportError);
        }
        return;
    }
    // Parsing the saved text and writing it again must give the same bytes, so saving twice never
    // drifts.
    const QByteArray saved = opened.document->Xml();
    const auto reread = ParseXml(saved);
    ASSERT_TRUE(std::holds_alternative<TXmlNode::Ptr>(reread));
    // Saving again changes nothing more.
    EXPECT_EQ(WriteXml(*std::get<TXmlNode::Ptr>(reread)), saved);

    std::optional<TTemplateReading> engine;
    try {
        // If the engine refuses the original, it must refuse the saved text as well.
        engine = ReadAnyReportTemplate(original, fileName);
    } catch (const ReportError&) {
        EXPECT_THROW((void)ReadReportTemplate(saved, fileName), ReportError);
    }
    // A converted template must explain itself in its notes. Its saved form is compared with the
    // engine's reading only when no data set lacks a query.
    if (opened.converted) {
        EXPECT_FALSE(opened.notes.isEmpty());
        if (engine->dataSetsWithoutQuery.isEmpty()) {
            EXPECT_EQ(ReadReportTemplate(saved, fileName), engine->report);
        }
        return;
    }
    // Without conversion, the saved tree must be Equivalent to the original, and if the engine
    // read the original, both must read into the same report.
    EXPECT_TRUE(
        Equivalent(*std::get<TXmlNode::Ptr>(ParseXml(original)), *std::get<TXmlNode::Ptr>(reread)));
    if (engine) {
        EXPECT_EQ(ReadReportTemplate(saved, fileName), engine->report);
    }
}

std::string TestName(const testing::TestParamInfo<std::string>& file)
{
    // Parameter names for gtest may hold only letters, digits and underscores, so every other
    // character becomes _. The appended index keeps apart two files that map to the same name.
    QString name = QFileInfo(QString::fromStdString(file.param)).fileName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString() + "_" + std::to_string(file.index);
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, TemplateRoundTrip, testing::ValuesIn(TemplateFiles()),
                         TestName);
TEST(TemplateFile, CommentsAndAttributesTheDesignerDoesNotEditSurviveSaving)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Report Name=\"Card\" Locale=\"ru_RU\">\n"
                           "  <!-- kept: a note for whoever edits this by hand -->\n"
                           "  <Page Width=\"148\" Height=\"105\">\n"
                           "    <Band Height=\"20\">\n"
                           "      <Text Left=\"0\" Top=\"0\" Width=\"50\" Height=\"6\" "
                           "HideZeros=\"true\" Stretch=\"Band\">[Line]</Text>\n"
                           "    </Band>\n"
                           "  </Page>\n"
                           "</Report>\n";
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("card.fr3"));
    // Saving without edits writes the input back byte for byte, keeping the declaration, the
    // comment, and attributes such as HideZeros and Stretch. Opening the saved file gives the same
    // text.
    SaveTemplateDocument(*ReadTemplateDocument(xml, fileName).document, fileName);
    EXPECT_EQ(Contents(fileName), xml);
    EXPECT_EQ(OpenTemplateDocument(fileName).document->Xml(), xml);
}

TEST(TemplateFile, LockedObjectsStayLockedInTheFileAndPrintAsTheUnlockedDo)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Report>\n"
                           "  <Page Width=\"148\" Height=\"105\">\n"
                           "    <Band Height=\"20\">\n"
                           "      <Text Left=\"0\" Top=\"0\" Width=\"50\" Height=\"6\" "
                           "Locked=\"true\">Shift</Text>\n"
                           "      <Line X1=\"0\" Y1=\"7\" X2=\"50\" Y2=\"7\" Locked=\"true\"/>\n"
                           "      <Shape Left=\"60\" Top=\"0\" Width=\"20\" Height=\"6\" "
                           "Locked=\"true\"/>\n"
                           "    </Band>\n"
                           "  </Page>\n"
                           "</Report>\n";
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("locked.xml"));
    // Locked survives saving, and removing every Locked="true" leaves the engine's report model
    // unchanged.
    SaveTemplateDocument(*ReadTemplateDocument(xml, fileName).document, fileName);
    EXPECT_EQ(Contents(fileName), xml);
    QByteArray unlocked = xml;
    unlocked.replace(" Locked=\"true\"", "");
    EXPECT_EQ(ReadReportTemplate(xml, fileName), ReadReportTemplate(unlocked, fileName));
}

TEST(TemplateFile, EnginesTemplateIsReadThroughTheEnginesReaderAndSavedInOurs)
{
    const QByteArray fr3 =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TfrxReport Version=\"4.0\">\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\n"
        "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"37.8\" Top=\"18.9\" Width=\"718\">\n"
        "      <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"18.9\" "
        "Text=\"Hello\"/>\n"
        "    </TfrxReportTitle>\n"
        "  </TfrxReportPage>\n"
        "</TfrxReport>\n";
    // An engine-format file is converted on reading: the first note names the .fr3 file, the root
    // becomes Report, and the result reads into the same report as the engine's reader gives.
    const TOpenedTemplate opened = ReadTemplateDocument(fr3, QStringLiteral("old.fr3"));
    EXPECT_TRUE(opened.converted);
    ASSERT_FALSE(opened.notes.isEmpty());
    EXPECT_TRUE(opened.notes.first().contains(u".fr3"));
    EXPECT_TRUE(opened.document->Report()->IsElement(u"Report"));
    EXPECT_EQ(opened.document->Template(),
              ReadAnyReportTemplate(fr3, QStringLiteral("old.fr3")).report);
}

TEST(TemplateFile, TextThatIsNoXmlIsRefusedWithTheFileAndPlace)
{
    try {
        (void)ReadTemplateDocument("<Report>\n<Page>\n</Report>", QStringLiteral("broken.fr3"));
        FAIL() << "no error";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.Message().startsWith(u"broken.fr3: line 3, column")) << error.what();
    }
}

} // namespace
