#include "DesignerPreview.h"
#include "DesignerWindow.h"
#include "ReportForm.h"
#include "ReportPreview.h"
#include "TemplateData.h"
#include "XmlText.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The data band takes its rows from nowhere yet; it starts on the sheet at (10, 10) mm.
const QByteArray Unbound = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report>
  <Variable Name="Day" Value="2026-12-13"/>
  <DataSet Name="Hourly" Connection="plant">SELECT 1 AS one</DataSet>
  <Page Width="210" Height="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
    <Data Height="20">
      <Text Left="100" Top="2" Width="30" Height="6">[output]</Text>
    </Data>
  </Page>
</Report>
)";

const QString Hourly =
    QStringLiteral("SELECT u.name AS unit, c.hour, c.output AS fact FROM counters c "
                   "JOIN units u ON u.id = c.unit_id WHERE c.day = :Day ORDER BY u.id, c.hour");

class DataPanelTest : public testing::Test {
protected:
    DataPanelTest()
    {
        EXPECT_TRUE(dir_.isValid());
        const QString file = dir_.filePath(QStringLiteral("plant.db"));
        QProcess sqlite;
        sqlite.setStandardInputFile(QStringLiteral(TASKVANE_EXAMPLES_DIR "/plant-db.sql"));
        sqlite.start(QStringLiteral("sqlite3"), {file});
        EXPECT_TRUE(sqlite.waitForFinished(60'000));
        window_.SetDatabases(
            {QStringLiteral("plant")},
            [file](const QString& name) -> std::optional<TConnectionDefinition> {
                if (name != u"plant")
                    return std::nullopt;
                return TConnectionDefinition{QStringLiteral("sqlite"), file, {}, 0, {}, {}};
            },
            TReportLimits{});
        window_.Editor().SetDocument(
            std::make_unique<TTemplateDocument>(std::get<TXmlNode::Ptr>(ParseXml(Unbound))));
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        window_.View().SetZoom(1);
        window_.View().centerOn(QPointF(60, 20));
    }

    DataPanel& Data() { return window_.Data(); }
    TTemplateDocument& Document() { return window_.Editor().Document(); }
    QString Query() { return FindDataSet(Document(), QStringLiteral("Hourly"))->Text().trimmed(); }
    TXmlNode& Band() { return *Document().Pages().front()->ChildElements().front(); }

    // Runs the query shown and waits for its result.
    void Run()
    {
        QSignalSpy shown(&Data(), &DataPanel::TrialShown);
        Data().RunQuery();
        ASSERT_TRUE(Data().Running());
        ASSERT_TRUE(shown.wait(30'000));
        ASSERT_FALSE(Data().Running());
    }

    QTemporaryDir dir_;
    DesignerWindow window_{nullptr, dir_.filePath(QStringLiteral("autosave"))};
};

TEST_F(DataPanelTest, AQueryIsEditedAsAStepAndRunWithTheVariablesValues)
{
    Data().QueryEdit().setPlainText(Hourly);
    ASSERT_EQ(Data().Parameters().rowCount(), 1);
    EXPECT_EQ(Data().Parameters().item(0, 0)->text(), QStringLiteral("Day"));
    EXPECT_EQ(Data().Parameters().item(0, 1)->text(), QStringLiteral("2026-12-13"));
    Run();
    EXPECT_EQ(Query(), Hourly);
    ASSERT_EQ(Data().Columns().count(), 3);
    EXPECT_EQ(Data().Columns().item(2)->text(), QStringLiteral("fact"));
    EXPECT_EQ(Data().Rows().rowCount(), 20);
    EXPECT_EQ(Data().Rows().item(0, 0)->text(), QStringLiteral("Печь 1"));
    window_.Editor().History().undo();
    EXPECT_EQ(Query(), QStringLiteral("SELECT 1 AS one"));
    EXPECT_EQ(Data().QueryEdit().toPlainText(), QStringLiteral("SELECT 1 AS one"));

    // A value typed for the parameter is the one bound: a day without rows.
    window_.Editor().History().redo();
    Data().Parameters().item(0, 1)->setText(QStringLiteral("2030-01-01"));
    Run();
    EXPECT_EQ(Data().Rows().rowCount(), 0);
    EXPECT_EQ(Data().Columns().count(), 3);
}

TEST_F(DataPanelTest, TheDatabasesMessageIsShownAndTheColumnsForgotten)
{
    Data().QueryEdit().setPlainText(Hourly);
    Run();
    ASSERT_TRUE(Data().KnownColumns(QStringLiteral("Hourly")));
    Data().QueryEdit().setPlainText(QStringLiteral("SELECT * FROM shifts"));
    Run();
    EXPECT_TRUE(Data().Status().text().contains(u"shifts")) << qPrintable(Data().Status().text());
    EXPECT_EQ(Data().Columns().count(), 0);
    EXPECT_FALSE(Data().KnownColumns(QStringLiteral("Hourly")));
}

TEST_F(DataPanelTest, ColumnsOfTheQueryRunFindUnknownFieldsInTheChecks)
{
    auto mentions = [this](const QString& word) {
        for (int row = 0; row < window_.Checks().count(); ++row) {
            if (window_.Checks().item(row)->text().contains(word))
                return true;
        }
        return false;
    };
    QByteArray bound = Unbound;
    bound.replace("<Data Height", "<Data DataSet=\"Hourly\" Height");
    window_.Editor().SetDocument(
        std::make_unique<TTemplateDocument>(std::get<TXmlNode::Ptr>(ParseXml(bound))));
    EXPECT_FALSE(mentions(QStringLiteral("output")));
    Data().QueryEdit().setPlainText(Hourly);
    Run();
    EXPECT_TRUE(Data().KnownColumns(QStringLiteral("hourly")));
    EXPECT_TRUE(mentions(QStringLiteral("output")));
}

TEST_F(DataPanelTest, AColumnDroppedOnTheBandIsABoundTextWithTheTotalAndFormatPicked)
{
    Data().QueryEdit().setPlainText(Hourly);
    Run();
    Data().Total().setCurrentIndex(Data().Total().findData(QStringLiteral("SUM")));
    Data().Format().setCurrentIndex(Data().Format().findData(QStringLiteral("0.0")));
    const QByteArray opened = Document().Xml();

    QListWidget& columns = Data().Columns();
    std::unique_ptr<QMimeData> field(columns.model()->mimeData({columns.model()->index(2, 0)}));
    ASSERT_TRUE(field);
    const QPoint at = window_.View().mapFromScene(QPointF(20.3, 12.2));
    QDragEnterEvent enter(at, Qt::CopyAction, field.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window_.View().viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, field.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window_.View().viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, field.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window_.View().viewport(), &drop);

    EXPECT_EQ(Band().Attribute(u"DataSet"), QStringLiteral("Hourly"));
    const std::vector<TXmlNode*> texts = Band().ChildElements(u"Text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->Text(), QStringLiteral("[SUM(fact):0.0]"));
    // On the grid, where it was dropped in the band.
    EXPECT_EQ(texts[1]->Attribute(u"Left"), QStringLiteral("10"));
    EXPECT_EQ(texts[1]->Attribute(u"Top"), QStringLiteral("2"));
    EXPECT_EQ(window_.Editor().Selection(), QList<TXmlNode*>{texts[1]});

    window_.Editor().History().undo();
    EXPECT_EQ(Document().Xml(), opened);
}

TEST_F(DataPanelTest, ThePreviewIsTheEnginesReportWithTheValuesOfItsBar)
{
    QByteArray daily = Unbound;
    daily.replace("SELECT 1 AS one", Hourly.toUtf8());
    daily.replace("<Data Height=\"20\">", "<PageHeader Height=\"8\"><Text Left=\"0\" Top=\"0\" "
                                          "Width=\"80\" Height=\"6\">Day [Day]</Text></PageHeader>"
                                          "<Data DataSet=\"Hourly\" Height=\"20\">");
    daily.replace("[output]", "[unit] [fact]");
    window_.Editor().SetDocument(
        std::make_unique<TTemplateDocument>(std::get<TXmlNode::Ptr>(ParseXml(daily))));
    DesignerPreview* preview = window_.Preview();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->Problem().isHidden()) << qPrintable(preview->Problem().text());
    auto* pages = preview->Form().findChild<TReportPreview*>();
    ASSERT_TRUE(pages);
    // 96 rows of 20 mm, 13 to a page of 277 mm under its 8 mm header.
    EXPECT_EQ(pages->PageCount(), 8);
    EXPECT_NE(pages->Find(QStringLiteral("Day 2026-12-13"), Qt::CaseSensitive),
              TReportPreview::FindResult::NotFound);
    EXPECT_NE(pages->Find(QStringLiteral("Сушильная камера"), Qt::CaseSensitive),
              TReportPreview::FindResult::NotFound);

    // A day without rows: the header says it, and no unit is printed.
    ASSERT_TRUE(preview->VariableEdit(QStringLiteral("day")));
    preview->VariableEdit(QStringLiteral("day"))->setText(QStringLiteral("2030-01-01"));
    EXPECT_TRUE(preview->Rebuild());
    EXPECT_NE(pages->Find(QStringLiteral("Day 2030-01-01"), Qt::CaseSensitive),
              TReportPreview::FindResult::NotFound);
    EXPECT_EQ(pages->Find(QStringLiteral("Печь"), Qt::CaseSensitive),
              TReportPreview::FindResult::NotFound);
    // The value typed stays for the next preview of the changed template.
    EXPECT_EQ(window_.Preview(), preview);
    EXPECT_EQ(preview->VariableEdit(QStringLiteral("Day"))->text(), QStringLiteral("2030-01-01"));

    // What the engine's reader refuses is said in the preview.
    window_.Editor().SetDocument(
        std::make_unique<TTemplateDocument>(std::get<TXmlNode::Ptr>(ParseXml(Unbound))));
    window_.Preview();
    EXPECT_FALSE(preview->Problem().isHidden());
    EXPECT_TRUE(preview->Problem().text().contains(u"DataSet"))
        << qPrintable(preview->Problem().text());
}

} // namespace
