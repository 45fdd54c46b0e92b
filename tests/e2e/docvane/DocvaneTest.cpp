#include "DocvaneRun.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The real generator with a program folder of its own.
class DocvaneTest : public testing::Test {
protected:
    DocvaneTest()
    {
        QDir(root.path()).mkpath(QStringLiteral("program"));
        QFile::copy(QStringLiteral(EXAMPLES_FOLDER "/daily-report.fr3"), Path("daily.fr3"));
    }

    QString Path(const char* name) const { return root.filePath(QString::fromUtf8(name)); }
    QString PreparedReport() const { return Path("program/taskvane.fp3"); }

    DocvaneOutcome Run(const QStringList& arguments, const QString& home = {}) const
    {
        return RunDocvane(arguments, home.isEmpty() ? Path("program") : home, {}, root.path());
    }

    QStringList PreparedTexts() const { return PreparedReportTexts(PreparedReport()); }

    QTemporaryDir root;
};

QByteArray Contents(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(DocvaneTest, BuildsThePreparedReportWithTheParameters)
{
    const QString operatorName = QStringLiteral("Иванов \"Ваня\" И. И.; 100% [Page]");
    const DocvaneOutcome outcome =
        Run({Path("daily.fr3"), QStringLiteral("-csilent"),
             QStringLiteral("-vOperator=") + operatorName, QStringLiteral("-vShop=Цех = 3"),
             QStringLiteral("-vRows=Линия А;10;9;норма|Линия Б;5;5;норма")});

    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');
    EXPECT_TRUE(outcome.errorLines.isEmpty()) << outcome.errorLines.join(u'\n');
    EXPECT_TRUE(outcome.out.isEmpty()) << "-csilent keeps quiet";
    const QStringList texts = PreparedTexts();
    EXPECT_TRUE(texts.contains(operatorName)) << texts.join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("Цех = 3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Линия Б")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Печь 1")))
        << "the run's rows replace the template's";
}

TEST_F(DocvaneTest, WithoutSilentItSaysWhatItDid)
{
    const DocvaneOutcome outcome = Run({Path("daily.fr3")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out.trimmed(),
              QStringLiteral("docvane: 1 page(s) in %1").arg(PreparedReport()));
}

TEST_F(DocvaneTest, ExportsToNamedFilesOrBesideTheTemplate)
{
    QDir(root.path()).mkpath(QStringLiteral("out dir"));
    const DocvaneOutcome outcome =
        Run({QStringLiteral("daily.fr3"), QStringLiteral("-csilent"),
             QStringLiteral("-cexport:pdf:") + Path("out dir/Отчёт.pdf"),
             QStringLiteral("-cexport:html"), QStringLiteral("-cexport:XLS:")});

    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');
    EXPECT_TRUE(Contents(Path("out dir/Отчёт.pdf")).startsWith("%PDF"));
    EXPECT_TRUE(Contents(Path("daily.html")).contains("Суточный отчёт о работе оборудования"));
    EXPECT_TRUE(Contents(Path("daily.xls")).contains("Excel.Sheet"));
    EXPECT_TRUE(QFile::exists(PreparedReport()));
}

TEST_F(DocvaneTest, CarriesPicturesAndShapesIntoEveryOutput)
{
    QFile::copy(QStringLiteral(EXAMPLES_FOLDER "/inspection-card.fr3"), Path("card.fr3"));
    const DocvaneOutcome outcome =
        Run({Path("card.fr3"), QStringLiteral("-csilent"), QStringLiteral("-cexport:pdf"),
             QStringLiteral("-cexport:html")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');

    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), Path("card.pdf")});
    ASSERT_TRUE(images.waitForFinished(30000));
    const QString list = QString::fromUtf8(images.readAllStandardOutput());
    EXPECT_TRUE(list.contains(
        QRegularExpression(QStringLiteral("\\n\\s*1\\s+\\d+\\s+image\\s+96\\s+48\\s"))))
        << "the logo, 96 × 48 pixels:\n"
        << list;
    const QByteArray html = Contents(Path("card.html"));
    EXPECT_EQ(html.count("<img src=\"data:image/png;base64,iVBORw0KGgo"), 1);
    EXPECT_EQ(html.count("<ellipse "), 1);
    EXPECT_EQ(html.count("<polygon "), 2) << "the triangle and the diamond";
    EXPECT_EQ(Contents(PreparedReport()).count("<Picture "), 1);
}

TEST_F(DocvaneTest, ABrokenPictureIsABadTemplateNamingItsLine)
{
    QFile broken(Path("broken.fr3"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(
        "<Report>\n<Page>\n<Band Height=\"20\">\n"
        "<Picture Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\">\n"
        "iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAAA=\n</Picture>\n</Band>\n</Page>\n</Report>\n");
    broken.close();

    const DocvaneOutcome outcome = Run({Path("broken.fr3"), QStringLiteral("-csilent")});

    EXPECT_EQ(outcome.exitCode, 2);
    ASSERT_EQ(outcome.errorLines.size(), 1) << outcome.errorLines.join(u'\n');
    EXPECT_TRUE(outcome.errorLines.first().contains(
        QStringLiteral("broken.fr3: line 4, column 49: the PNG picture cannot be read")))
        << outcome.errorLines.first();
}

struct Failure {
    const char* name;
    QStringList arguments; // "TEMPLATE" and "BAD" stand for the good and a malformed template
    int exitCode;
    const char* message;
};

class DocvaneFailureTest : public DocvaneTest, public testing::WithParamInterface<Failure> {};

TEST_P(DocvaneFailureTest, SaysWhyInOneLineAndKeepsTheEarlierReport)
{
    QFile::copy(QStringLiteral(EXAMPLES_FOLDER "/shift-summary.fr3"), Path("shift.fr3"));
    ASSERT_EQ(Run({Path("shift.fr3"), QStringLiteral("-csilent")}).exitCode, 0);
    const QByteArray earlier = Contents(PreparedReport());
    QFile bad(Path("bad.fr3"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<Report><Page><Band Height=\"x\"/></Page></Report>");
    bad.close();
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings(QStringLiteral("TEMPLATE"), Path("daily.fr3"));
    arguments.replaceInStrings(QStringLiteral("BAD"), Path("bad.fr3"));

    const DocvaneOutcome outcome = Run(arguments);

    EXPECT_EQ(outcome.exitCode, GetParam().exitCode);
    ASSERT_EQ(outcome.errorLines.size(), 1) << outcome.errorLines.join(u'\n');
    EXPECT_TRUE(outcome.errorLines.first().startsWith(QStringLiteral("docvane: ")));
    EXPECT_TRUE(outcome.errorLines.first().contains(QString::fromUtf8(GetParam().message)))
        << outcome.errorLines.first();
    EXPECT_EQ(Contents(PreparedReport()), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DocvaneFailureTest,
    testing::Values(
        Failure{"NoArguments", {}, 1, "usage: docvane TEMPLATE"},
        Failure{
            "UnknownSwitch", {"TEMPLATE", "-csilent", "-cfast"}, 1, "unknown switch \"-cfast\""},
        Failure{"SwitchCase", {"TEMPLATE", "-CSILENT"}, 1, "unknown switch \"-CSILENT\""},
        Failure{
            "VariableWithoutValue", {"TEMPLATE", "-vShop"}, 1, "\"-vShop\" is not -vName=Value"},
        Failure{"VariableWithoutName", {"TEMPLATE", "-v=5"}, 1, "\"-v=5\" is not -vName=Value"},
        Failure{"UnknownExportType", {"TEMPLATE", "-cexport:doc:x.doc"}, 1, "names no export type"},
        Failure{"EmptyExportType", {"TEMPLATE", "-cexport::x.pdf"}, 1, "names no export type"},
        Failure{"MissingTemplate", {"missing.fr3", "-csilent"}, 2, "cannot open missing.fr3"},
        Failure{"MalformedTemplate", {"BAD", "-csilent"}, 2, "bad.fr3: line 1"},
        Failure{"ExportIntoMissingFolder",
                {"TEMPLATE", "-csilent", "-cexport:pdf:/no/such/folder/a.pdf"},
                4,
                "cannot write /no/such/folder/a.pdf"},
        Failure{"UnknownPrinter",
                {"TEMPLATE", "-csilent", "-cprint:No Such Printer"},
                3,
                "there is no printer \"No Such Printer\""}),
    [](const testing::TestParamInfo<Failure>& test) { return test.param.name; });

TEST_F(DocvaneTest, PrintingWithoutADefaultPrinterFails)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer, which the test must not use";
    const DocvaneOutcome outcome =
        Run({Path("daily.fr3"), QStringLiteral("-csilent"), QStringLiteral("-cprint")});
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.errorLines, QStringList("docvane: there is no default printer"));
    EXPECT_FALSE(QFile::exists(PreparedReport()));
}

TEST_F(DocvaneTest, UnwritableProgramFolderFails)
{
    const DocvaneOutcome outcome =
        Run({Path("daily.fr3"), QStringLiteral("-csilent")}, Path("no such folder"));
    EXPECT_EQ(outcome.exitCode, 5);
    ASSERT_EQ(outcome.errorLines.size(), 1);
    EXPECT_TRUE(outcome.errorLines.first().contains(QStringLiteral("cannot write")))
        << outcome.errorLines.first();
}

} // namespace
