/*
 * Builds a daily report in a live designer window as a user would: page margins, a Day variable, a
 * query tried against a SQLite copy of the demo database, then bands filled by dropping data panel
 * columns and a chart tool. The fixture loads that database with the sqlite3 shell and registers
 * it as the connection "plant" in a file settings store. It also gives the window a lookup that
 * reads connections back from that store. The drop helpers send drag-enter, drag-move and drop
 * events to the view's viewport at a point given in millimetres of a band. The saved template is
 * then run through docvane, and each group's printed total is compared with a SUM computed over
 * the database itself.
 */
#include "ConnectionSettings.h"
#include "DesignerWindow.h"
#include "DocvaneRun.h"
#include "FileSettingsStore.h"
#include "TemplateData.h"
#include "TemplateEdits.h"
#include "TemplateGeometry.h"
#include "ToolButtonDrag.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One row per unit and hour for the :Day parameter, with the three columns unit, moment and fact
// that the test later drops; ordering by unit id keeps each unit's rows together for the group on
// unit.
const QString Hourly =
    QStringLiteral("SELECT u.name AS unit, c.moment, c.output AS fact FROM counters c "
                   "JOIN units u ON u.id = c.unit_id WHERE c.day = :Day ORDER BY u.id, c.hour");

// The demo's daily report made from an empty template with the designer's
// own actions, as a user makes it, then run by docvane.
class DesignerSession : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        database_ = Path("plant.db");
        QProcess sqlite;
        sqlite.setStandardInputFile(QStringLiteral(EXAMPLES_FOLDER "/plant-db.sql"));
        sqlite.start(QStringLiteral("sqlite3"), {database_});
        // A start failure shows as a false waitForFinished and a failing script as a non-zero exit
        // code, so both are covered by one assertion.
        ASSERT_TRUE(sqlite.waitForFinished(60'000) && sqlite.exitCode() == 0);
        TConnectionDefinition plant;
        plant.driver = QStringLiteral("sqlite");
        plant.database = database_;
        FileSettingsStore settings(Path("config/taskvane/registry"));
        WriteConnection(settings, QStringLiteral("plant"), plant);
        window_ = std::make_unique<DesignerWindow>(nullptr, Path("autosave"));
        window_->SetDatabases(
            ConnectionNames(settings),
            [this](const QString& name) {
                // The lookup opens the store again on each call instead of capturing `settings`,
                // which is a local that ends with SetUp.
                return ReadConnection(FileSettingsStore(Path("config/taskvane/registry")), name);
            },
            TReportLimits{});
        window_->show();
        // The window must be exposed before Drop sends events to its viewport and maps scene
        // points onto it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->View().SetZoom(1);
    }

    QString Path(const char* name) const { return root_.filePath(QString::fromUtf8(name)); }
    DesignerEditor& Editor() { return window_->Editor(); }
    DataPanel& Data() { return window_->Data(); }
    // CurrentBand is dereferenced without a check, so this is only called right after an action
    // that adds a band.
    TXmlNode& Current() { return *Editor().CurrentBand(); }

    void Trigger(const char* action)
    {
        // Actions are found by object name among the window's children; a missing one fails the
        // assertion, which returns from this helper only, not from the test.
        QAction* found = window_->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_TRUE(found) << action;
        found->trigger();
    }

    // Drops what is dragged at (x, y) mm of the band, as the pointer would.
    void Drop(QMimeData& dragged, TXmlNode& band, QPointF mm)
    {
        auto& scene = static_cast<DesignerScene&>(*window_->View().scene());
        // The band's scene origin plus the offset: {60, 2} lands 60 mm right of and 2 mm below the
        // band's top-left corner.
        const QPointF point = scene.BandOrigin(band) + mm;
        // Scrolling the point into view first keeps mapFromScene from giving a viewport position
        // outside the visible area.
        window_->View().ensureVisible(QRectF(point, QSizeF(1, 1)), 0, 0);
        const QPoint at = window_->View().mapFromScene(point);
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
        QApplication::sendEvent(window_->View().viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
        QApplication::sendEvent(window_->View().viewport(), &move);
        // If the view refuses the move, the assertion ends the helper before the drop is sent.
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
        QApplication::sendEvent(window_->View().viewport(), &drop);
    }

    // A column of the data panel dragged onto a band, with a total and a format picked.
    void DropColumn(const QString& column, TXmlNode& band, QPointF mm, const QString& total = {},
                    const QString& format = {})
    {
        // An empty total or format is looked up like any other value; if no item carries it,
        // findData gives -1 and setCurrentIndex(-1) leaves nothing selected.
        Data().Total().setCurrentIndex(Data().Total().findData(total));
        Data().Format().setCurrentIndex(Data().Format().findData(format));
        QListWidget& columns = Data().Columns();
        const QList<QListWidgetItem*> items = columns.findItems(column, Qt::MatchExactly);
        // Exact matching and a count of one make a missing or repeated column name fail here
        // instead of dragging the wrong item.
        ASSERT_EQ(items.size(), 1) << qPrintable(column);
        // The list's model builds the MIME data a real drag of that item would carry; mimeData
        // returns a new object, which the unique_ptr owns.
        std::unique_ptr<QMimeData> dragged(
            columns.model()->mimeData({columns.indexFromItem(items.front())}));
        Drop(*dragged, band, mm);
    }

    void DropTool(const QString& kind, TXmlNode& band, QPointF mm)
    {
        QMimeData dragged;
        // A tool drag carries only the object kind, as UTF-8 bytes under ObjectMimeType.
        dragged.setData(ObjectMimeType, kind.toUtf8());
        Drop(dragged, band, mm);
    }

    // Each unit's output on the day, from the database itself.
    QList<std::pair<QString, double>> UnitTotals() const
    {
        QList<std::pair<QString, double>> totals;
        {
            // A connection name of its own keeps this check apart from the default connection. The
            // inner block ends the QSqlDatabase and QSqlQuery before removeDatabase runs, so the
            // connection is no longer in use when it is removed.
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("expected"));
            database.setDatabaseName(database_);
            EXPECT_TRUE(database.open());
            // The day is written into the SQL and matches the -vDay value the report runs with;
            // grouping and ordering by u.id give one total per unit, in the order the groups
            // print.
            QSqlQuery query(QStringLiteral("SELECT u.name, SUM(c.output) FROM counters c JOIN "
                                           "units u ON u.id = c.unit_id WHERE c.day = "
                                           "'2026-12-13' GROUP BY u.id ORDER BY u.id"),
                            database);
            while (query.next())
                totals.append({query.value(0).toString(), query.value(1).toDouble()});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("expected"));
        return totals;
    }

    QTemporaryDir root_;
    QString database_;
    std::unique_ptr<DesignerWindow> window_;
};

double NumberIn(QString text)
{
    // Only digits, comma, point and minus are kept, then a comma is read as the decimal point: "x
    // 3 372,0" becomes "3372,0", then "3372.0", then 3372.
    text.remove(QRegularExpression(QStringLiteral("[^0-9,.-]")));
    return text.replace(u',', u'.').toDouble();
}

TEST_F(DesignerSession, TheDailyReportMadeInTheDesignerAddsUpAsTheDatabaseDoes)
{
    TTemplateDocument& document = Editor().Document();
    TXmlNode& page = *document.Pages().front();
    TPageGeometry geometry = PageGeometry(page);
    geometry.margins = QMarginsF(15, 10, 10, 10);
    // QMarginsF takes left, top, right, bottom, so the left margin is 15 and the others are 10;
    // the edit goes through Push like the designer's own commands.
    Editor().Push(SetPageGeometry(document, page, geometry));

    Data().AddVariable();
    // Column 0 of the new variable row holds the name and column 1 the value; the name must match
    // the query's :Day parameter.
    Data().Variables().item(0, 0)->setText(QStringLiteral("Day"));
    Data().Variables().item(0, 1)->setText(QStringLiteral("2026-12-13"));
    Data().AddDataSet();
    Data().QueryEdit().setPlainText(Hourly);
    // The spy exists before RunQuery so the trial's signal is not missed; the column count then
    // shows the query's three columns reached the panel, with the panel's status text printed if
    // not.
    QSignalSpy shown(&Data(), &DataPanel::TrialShown);
    Data().RunQuery();
    ASSERT_TRUE(shown.wait(30'000));
    ASSERT_EQ(Data().Columns().count(), 3) << qPrintable(Data().Status().text());

    // The rows: the hour and its output; the band takes its rows from the data set.
    Trigger("addData");
    TXmlNode& row = Current();
    DropColumn(QStringLiteral("moment"), row, {10, 2});
    DropColumn(QStringLiteral("fact"), row, {60, 2}, {}, QStringLiteral("0.0"));
    // Dropping a column is expected to bind the band to the first data set, named Data1.
    EXPECT_EQ(row.Attribute(u"DataSet"), QStringLiteral("Data1"));

    // A group per unit: its name above, its total and a chart of its hours below.
    Trigger("addGroup");
    TXmlNode& header = Current();
    // addGroup leaves the header current; the group is its parent, and setting the group's Field
    // to unit makes it break on that column.
    TXmlNode& group = *header.Parent();
    Editor().Push(
        SetAttribute(document, {&group}, QStringLiteral("Field"), QStringLiteral("unit")));
    DropColumn(QStringLiteral("unit"), header, {2, 2});
    Trigger("addGroupFooter");
    TXmlNode& footer = Current();
    ASSERT_EQ(footer.Parent(), &group);
    // The footer is made 60 tall so that the total dropped at 1 and the chart dropped at 12 both
    // fit in it.
    Editor().Push(SetBandHeight(document, footer, 60));
    DropColumn(QStringLiteral("fact"), footer, {60, 1}, QStringLiteral("SUM"),
               QStringLiteral("0.0"));
    // The dropped total is the first selected element; its text gets the prefix that the result
    // loop below looks for.
    TXmlNode& total = *Editor().Selection().front();
    Editor().Push(SetElementText(document, total, QStringLiteral("Итого: ") + total.Text()));
    DropTool(QStringLiteral("Chart"), footer, {2, 12});
    // front() assumes the tool drop made a chart; dropping moment and then fact on it is expected
    // to set its category and add a single series.
    TXmlNode& chart = *footer.ChildElements(u"Chart").front();
    DropColumn(QStringLiteral("moment"), footer, {20, 30});
    DropColumn(QStringLiteral("fact"), footer, {20, 30});
    EXPECT_EQ(chart.Attribute(u"Category"), QStringLiteral("moment"));
    ASSERT_EQ(chart.ChildElements(u"Series").size(), 1u);

    // Nothing the engine would refuse or misprint is left.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->Checks().count() == 0; }, 5000))
        << qPrintable(window_->Checks().item(0)->text());
    // docvane reads the saved file, so the run tests what was written to disk rather than the
    // editor's state in memory.
    const QString saved = Path("daily.xml");
    ASSERT_TRUE(window_->SaveAs(saved));

    ASSERT_TRUE(QDir().mkpath(Path("program")));
    // docvane gets the same config folder the connection was written to in SetUp, and its prepared
    // report is read from the program folder afterwards.
    const DocvaneOutcome outcome =
        RunDocvane({saved, QStringLiteral("-csilent"), QStringLiteral("-vDay=2026-12-13")},
                   Path("program"), Path("config"));
    ASSERT_EQ(outcome.exitCode, 0) << qPrintable(outcome.errorLines.join(u'\n'));
    const QStringList texts = PreparedReportTexts(Path("program/taskvane.fp3"));
    const QList<std::pair<QString, double>> expected = UnitTotals();
    // The demo data has four units on this day; a different count here points at the database
    // rather than at the report.
    ASSERT_EQ(expected.size(), 4);
    QList<std::pair<QString, double>> printed;
    QString unit;
    // Texts are read in print order: a text equal to a unit name starts that unit's group, and
    // each later total text is paired with the unit name seen last.
    for (const QString& text : texts) {
        if (std::ranges::any_of(expected, [&](const auto& e) { return e.first == text; }))
            unit = text;
        else if (text.startsWith(u"Итого: "))
            printed.append({unit, NumberIn(text)});
    }
    ASSERT_EQ(printed.size(), expected.size()) << qPrintable(texts.join(u'|'));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(printed[i].first, expected[i].first);
        // The tolerance allows for the 0.0 format, which rounds each printed total to one decimal.
        EXPECT_NEAR(printed[i].second, expected[i].second, 0.05) << qPrintable(expected[i].first);
    }
}

} // namespace
