#include "DataError.h"
#include "LimitError.h"
#include "PlantDatabase.h"
#include "ReportBuilder.h"
#include "ReportTemplateXml.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QDateTime RunTime(QDate(2026, 12, 13), QTime(6, 0));

// A template with the data sets and a 100 x 100 mm page (10 mm margins, no
// page header or footer unless given) holding `page`.
QByteArray Template(const QString& dataSets, const QString& page,
                    const QString& attributes = QStringLiteral("Locale=\"en_US\""))
{
    return QStringLiteral("<Report %1>%2<Page Width=\"100\" Height=\"100\" LeftMargin=\"10\" "
                          "TopMargin=\"10\" RightMargin=\"10\" BottomMargin=\"10\">%3</Page>"
                          "</Report>")
        .arg(attributes, dataSets, page)
        .toUtf8();
}

QString DataSet(const QString& name, const QString& sql)
{
    return QStringLiteral("<DataSet Name=\"%1\" Connection=\"plant\">%2</DataSet>")
        .arg(name, sql.toHtmlEscaped());
}

QString TextBand(const QString& element, const QString& text, double height = 5)
{
    return QStringLiteral("<%1 Height=\"%2\"><Text Left=\"0\" Top=\"0\" Width=\"80\" "
                          "Height=\"%2\">%3</Text></%1>")
        .arg(element)
        .arg(height)
        .arg(text.toHtmlEscaped());
}

QList<QStringList> PageTexts(const TPreparedReport& report)
{
    QList<QStringList> pages;
    for (const TReportPage& page : report.pages)
        pages << TextsOf(page);
    return pages;
}

QStringList AllTexts(const TPreparedReport& report)
{
    QStringList texts;
    for (const TReportPage& page : report.pages)
        texts << TextsOf(page);
    return texts;
}

TPreparedReport Build(const PlantDatabase& database, const QByteArray& xml,
                      const TReportVariables& values = {})
{
    TSqlDataSource source = database.Source();
    return BuildReport(ReadReportTemplate(xml), values, RunTime, &source);
}

TReportVariables Values(std::initializer_list<std::pair<const char*, QString>> values)
{
    TReportVariables variables;
    for (const auto& [name, value] : values)
        variables.Set(QString::fromUtf8(name), value);
    return variables;
}

TEST(DataSetReportTest, ParametersAreBoundNeverSpliced)
{
    const PlantDatabase database({"CREATE TABLE counters (unit TEXT, fact INTEGER)",
                                  "INSERT INTO counters VALUES ('O''Brien \"1\"', 5)",
                                  "INSERT INTO counters VALUES ('x', 7)"});
    const QByteArray xml = Template(
        DataSet("Rows", "SELECT unit, fact FROM counters WHERE unit = :Unit OR fact = :Fact"),
        QStringLiteral("<Data Height=\"5\" DataSet=\"Rows\">%1</Data>")
            .arg(QStringLiteral("<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\">[unit]=[fact]"
                                "</Text>")));

    struct Case {
        QString unit;
        QStringList texts;
    };
    for (const Case& c :
         {Case{QStringLiteral("O'Brien \"1\""), {QStringLiteral("O'Brien \"1\"=5")}},
          Case{QStringLiteral("x' OR '1'='1"), {}},
          Case{QStringLiteral("'; DROP TABLE counters; --"), {}},
          Case{QStringLiteral("x"), {QStringLiteral("x=7")}}}) {
        const TPreparedReport report =
            Build(database, xml, Values({{"unit", c.unit}, {"Fact", QStringLiteral("0")}}));
        EXPECT_EQ(AllTexts(report), c.texts) << c.unit;
    }
    EXPECT_EQ(database.Scalar(QStringLiteral("SELECT COUNT(*) FROM counters")), "2");
}

TEST(DataSetReportTest, TheRunsValueWinsOverTheTemplatesVariable)
{
    const PlantDatabase database({"CREATE TABLE t (day TEXT, n INTEGER)",
                                  "INSERT INTO t VALUES ('2026-12-12', 1), ('2026-12-13', 2)"});
    const QByteArray xml =
        Template(QStringLiteral("<Variable Name=\"Day\" Value=\"2026-12-12\"/>") +
                     DataSet("Rows", "SELECT n FROM t WHERE day = :day"),
                 QStringLiteral("<Data Height=\"5\" DataSet=\"Rows\"><Text Left=\"0\" Top=\"0\" "
                                "Width=\"80\" Height=\"5\">[n]</Text></Data>"));
    EXPECT_EQ(AllTexts(Build(database, xml)), QStringList{"1"});
    EXPECT_EQ(AllTexts(Build(database, xml, Values({{"Day", QStringLiteral("2026-12-13")}}))),
              QStringList{"2"});
}

struct Grouping {
    const char* name;
    QStringList rows; // "unit, fact" SQL values
    QStringList texts;
};

class GroupingTest : public testing::TestWithParam<Grouping> {};

TEST_P(GroupingTest, GroupsAndTotals)
{
    QStringList statements{"CREATE TABLE c (id INTEGER, unit TEXT, fact REAL)"};
    for (qsizetype i = 0; i < GetParam().rows.size(); ++i)
        statements
            << QStringLiteral("INSERT INTO c VALUES (%1, %2)").arg(i).arg(GetParam().rows[i]);
    const PlantDatabase database(statements);
    const QString page =
        QStringLiteral("<Data Height=\"5\" DataSet=\"Rows\"><Group Field=\"unit\">%1%2</Group>"
                       "<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\">[Line]:[fact]</Text>"
                       "%3</Data>%4")
            .arg(TextBand(QStringLiteral("Header"), QStringLiteral("<[unit]>")),
                 TextBand(QStringLiteral("Footer"),
                          QStringLiteral("[unit] s[SUM(fact)] n[COUNT()] c[COUNT(fact)] "
                                         "a[AVG(fact):0.00] [MIN(fact)]..[MAX(fact)]")),
                 TextBand(QStringLiteral("Footer"), QStringLiteral("total [SUM(fact):0.0]")),
                 TextBand(QStringLiteral("Band"),
                          QStringLiteral("report n[COUNT()] s[SUM(fact)] m[MAX(fact)]")));
    const QByteArray xml = Template(DataSet("Rows", "SELECT unit, fact FROM c ORDER BY id"), page);
    EXPECT_EQ(AllTexts(Build(database, xml)), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupingTest,
    testing::Values(Grouping{"Empty", {}, {"report n0 s0 m"}},
                    Grouping{"OneRow",
                             {"'A', 1.5"},
                             {"<A>", "1:1.5", "A s1.5 n1 c1 a1.50 1.5..1.5", "total 1.5",
                              "report n1 s1.5 m1.5"}},
                    Grouping{"ChangeOnTheLastRow",
                             {"'A', 1", "'A', 3", "'B', 10"},
                             {"<A>", "1:1", "2:3", "A s4 n2 c2 a2.00 1..3", "<B>", "3:10",
                              "B s10 n1 c1 a10.00 10..10", "total 14.0", "report n3 s14 m10"}},
                    Grouping{"Nulls",
                             {"'A', NULL", "'A', 2", "NULL, 4", "NULL, NULL"},
                             {"<A>", "1:", "2:2", "A s2 n2 c1 a2.00 2..2", "<>", "3:4",
                              "4:", " s4 n2 c1 a4.00 4..4", "total 6.0", "report n4 s6 m4"}},
                    Grouping{"AllNull",
                             {"'A', NULL"},
                             {"<A>", "1:", "A s0 n1 c0 a ..", "total 0.0", "report n1 s0 m"}}),
    [](const testing::TestParamInfo<Grouping>& test) { return test.param.name; });

TEST(DataSetReportTest, MasterDetailBindsTheDetailToItsMasterRow)
{
    const PlantDatabase database(
        {"CREATE TABLE units (id INTEGER, name TEXT)",
         "INSERT INTO units VALUES (1, 'Печь 1'), (2, 'Печь 2'), (3, 'Пусто')",
         "CREATE TABLE counters (unit_id INTEGER, hour INTEGER, fact INTEGER, day TEXT)",
         "INSERT INTO counters VALUES (1, 1, 10, 'd'), (1, 2, 11, 'd'), (2, 1, 20, 'd'), "
         "(2, 1, 99, 'other day')"});
    const QString page =
        QStringLiteral("<Data Height=\"5\" DataSet=\"Units\">"
                       "<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\">[name]</Text>"
                       "<Data Height=\"5\" DataSet=\"Counters\">"
                       "<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\">[Line]. [name] "
                       "[hour]: [fact]</Text>%1</Data></Data>")
            .arg(TextBand(QStringLiteral("Footer"), QStringLiteral("[name] Σ [SUM(fact)]")));
    const QByteArray xml =
        Template(DataSet("Units", "SELECT id, name FROM units ORDER BY id") +
                     DataSet("Counters", "SELECT hour, fact FROM counters WHERE unit_id = :id AND "
                                         "day = :Day ORDER BY hour"),
                 page);
    EXPECT_EQ(AllTexts(Build(database, xml, Values({{"Day", QStringLiteral("d")}}))),
              (QStringList{"Печь 1", "1. Печь 1 1: 10", "2. Печь 1 2: 11", "Печь 1 Σ 21", "Печь 2",
                           "1. Печь 2 1: 20", "Печь 2 Σ 20", "Пусто"}));
}

TEST(DataSetReportTest, APageBreakInsideAGroupRepeatsItsHeaders)
{
    QStringList statements{"CREATE TABLE c (id INTEGER, unit TEXT)"};
    for (int i = 0; i < 18; ++i)
        statements
            << QStringLiteral("INSERT INTO c VALUES (%1, '%2')").arg(i).arg(i < 16 ? "A" : "B");
    const PlantDatabase database(statements);
    // 80 mm of body: the header, the group header and 12 rows of 5 mm.
    const QString page =
        QStringLiteral("<Data Height=\"5\" DataSet=\"Rows\">%1"
                       "<Group Field=\"unit\" RepeatHeader=\"true\">%2%3</Group>"
                       "<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\">[id]</Text></Data>")
            .arg(TextBand(QStringLiteral("Header"), QStringLiteral("head"), 10),
                 TextBand(QStringLiteral("Header"), QStringLiteral("unit [unit] n[COUNT()]"), 10),
                 TextBand(QStringLiteral("Footer"), QStringLiteral("end [unit]"), 10));
    const QByteArray xml = Template(DataSet("Rows", "SELECT id, unit FROM c ORDER BY id"), page);
    EXPECT_EQ(PageTexts(Build(database, xml)),
              (QList<QStringList>{{"head", "unit A n16", "0", "1", "2", "3", "4", "5", "6", "7",
                                   "8", "9", "10", "11"},
                                  {"head", "unit A n16", "12", "13", "14", "15", "end A",
                                   "unit B n2", "16", "17", "end B"}}));
}

TEST(DataSetReportTest, RowsAfterAFooterThatTurnedThePageAreHeadedAgain)
{
    QStringList statements{"CREATE TABLE c (id INTEGER, unit TEXT)"};
    for (int i = 0; i < 12; ++i)
        statements
            << QStringLiteral("INSERT INTO c VALUES (%1, '%2')").arg(i).arg(i < 11 ? "A" : "B");
    const PlantDatabase database(statements);
    const QString page =
        QStringLiteral("<Data Height=\"5\" DataSet=\"Rows\">%1<Group Field=\"unit\">%2%3</Group>"
                       "<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\">[id]</Text></Data>")
            .arg(TextBand(QStringLiteral("Header"), QStringLiteral("head"), 10),
                 TextBand(QStringLiteral("Header"), QStringLiteral("unit [unit]"), 10),
                 TextBand(QStringLiteral("Footer"), QStringLiteral("end [unit]"), 20));
    const QByteArray xml = Template(DataSet("Rows", "SELECT id, unit FROM c ORDER BY id"), page);
    EXPECT_EQ(PageTexts(Build(database, xml)),
              (QList<QStringList>{
                  {"head", "unit A", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                  {"end A", "head", "unit B", "11", "end B"}}));
}

TEST(DataSetReportTest, GroupsStartNewPagesAndUnitsKeepTheirHoursTogether)
{
    const PlantDatabase database(
        {"CREATE TABLE units (id INTEGER, shop TEXT, name TEXT)",
         "CREATE TABLE counters (unit_id INTEGER, hour INTEGER, fact INTEGER)",
         "INSERT INTO units VALUES (1, 'S1', 'U1'), (2, 'S1', 'U2'), (3, 'S2', 'U3')",
         "INSERT INTO counters VALUES (1, 1, 10), (1, 2, 11), (1, 3, 12), (2, 1, 20), "
         "(2, 2, 21), (2, 3, 22), (2, 4, 23), (3, 1, 30), (3, 2, 31)"});
    // 80 mm of body; a unit with its hours is 40 or 50 mm.
    const QString page =
        QStringLiteral("<Data Height=\"10\" DataSet=\"Units\" KeepTogether=\"true\">"
                       "<Group Field=\"shop\" RepeatHeader=\"true\">%1%2</Group>"
                       "<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"10\">[name]</Text>"
                       "%3</Data>")
            .arg(
                TextBand(QStringLiteral("Header"), QStringLiteral("shop [shop]"), 10)
                    .replace(QStringLiteral("<Header "),
                             QStringLiteral("<Header StartNewPage=\"true\" ")),
                TextBand(QStringLiteral("Footer"), QStringLiteral("end [shop]"), 10),
                TextBand(QStringLiteral("Data"), QStringLiteral("[hour]: [fact]"), 10)
                    .replace(QStringLiteral("<Data "), QStringLiteral("<Data DataSet=\"Hours\" ")));
    const QByteArray xml = Template(
        DataSet("Units", "SELECT id, shop, name FROM units ORDER BY id") +
            DataSet("Hours", "SELECT hour, fact FROM counters WHERE unit_id = :id ORDER BY hour"),
        page);
    EXPECT_EQ(PageTexts(Build(database, xml)),
              (QList<QStringList>{{"shop S1", "U1", "1: 10", "2: 11", "3: 12"},
                                  {"shop S1", "U2", "1: 20", "2: 21", "3: 22", "4: 23", "end S1"},
                                  {"shop S2", "U3", "1: 30", "2: 31", "end S2"}}));
}

TEST(DataSetReportTest, FormatsFollowTheRegionalSettings)
{
    const PlantDatabase database(
        {"CREATE TABLE t (fact REAL, big REAL, day TEXT, moment TEXT, count INTEGER)",
         "INSERT INTO t VALUES (1234.56, 1234567.891, '2026-12-13', '2026-12-13 07:05:00', 42)"});
    const QString text = QStringLiteral("[fact:0.0]|[fact:0]|[big:#,##0.00]|[fact:0.###]|"
                                        "[count:0.0]|[day:dd.MM.yyyy]|[moment:HH:mm]|"
                                        "[moment:dd MMMM]|[fact]|[SUM(count):0.0]");
    const QString page = QStringLiteral("<Data Height=\"5\" DataSet=\"Rows\"><Text Left=\"0\" "
                                        "Top=\"0\" Width=\"80\" Height=\"5\">%1</Text></Data>")
                             .arg(text);
    const QString dataSets = DataSet("Rows", "SELECT * FROM t");
    EXPECT_EQ(AllTexts(Build(database, Template(dataSets, page, "Locale=\"ru_RU\""))),
              QStringList{
                  QStringLiteral("1234,6|1235|1\u00a0234\u00a0567,89|1234,56|42,0|13.12.2026|07:05|"
                                 "13 декабря|1234,56|42,0")});
    EXPECT_EQ(AllTexts(Build(database, Template(dataSets, page, "Locale=\"en_US\""))),
              QStringList{"1234.6|1235|1,234,567.89|1234.56|42.0|13.12.2026|07:05|13 December|"
                          "1234.56|42.0"});
}

TEST(DataSetReportTest, AConditionalStyleFollowsTheData)
{
    const PlantDatabase database(
        {"CREATE TABLE t (id INTEGER, plan REAL, fact REAL)",
         "INSERT INTO t VALUES (1, 100, 90), (2, 100, 100), (3, 100, NULL)"});
    const QString page = QStringLiteral(
        "<Data Height=\"5\" DataSet=\"Rows\"><Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\" "
        "Fill=\"#ffffff\" Condition=\"fact &lt; plan\" ConditionFill=\"#ffc0c0\" "
        "ConditionColor=\"#c00000\" ConditionBold=\"true\">[id]</Text>"
        "<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\" Condition=\"fact >= 100\" "
        "ConditionFill=\"green\">ok</Text></Data>");
    const TPreparedReport report =
        Build(database, Template(DataSet("Rows", "SELECT * FROM t ORDER BY id"), page));
    QStringList looks;
    for (const TReportObject& object : report.pages.first().objects) {
        const auto& text = std::get<TTextObject>(object);
        looks << QStringList{text.text, text.fill.isValid() ? text.fill.name() : QString(),
                             text.color.name(), text.bold ? "bold" : "normal"}
                     .join(u' ');
    }
    EXPECT_EQ(looks, (QStringList{"1 #ffc0c0 #c00000 bold", "ok  #000000 normal",
                                  "2 #ffffff #000000 normal", "ok #008000 #000000 normal",
                                  "3 #ffffff #000000 normal", "ok  #000000 normal"}));
}

TEST(DataSetReportTest, ExpressionsAndTheirTotalsAgreeWithSql)
{
    const PlantDatabase database(
        {"CREATE TABLE orders (id INTEGER, unit TEXT, qty INTEGER, price REAL)",
         "INSERT INTO orders VALUES (1, 'A', 2, 10.5), (2, 'A', 0, 3.25), (3, 'A', 4, NULL), "
         "(4, 'B', 1, 7.25), (5, 'B', 3, 2.5)"});
    const QString text = QStringLiteral("<Text Left=\"0\" Top=\"0\" Width=\"80\" Height=\"5\" %1>"
                                        "%2</Text>");
    const QString footer =
        text.arg(QStringLiteral("Condition=\"SUM(qty * price) &gt; 20 and COUNT() &gt; 2\" "
                                "ConditionBold=\"true\""),
                 QStringLiteral("[unit]: [SUM(qty * price):0.00] [AVG(price / qty):0.000] "
                                "[COUNT(qty * price)] [MAX(unit + qty)]"));
    const QString page =
        QStringLiteral("<Data Height=\"5\" DataSet=\"Rows\"><Group Field=\"unit\"><Footer "
                       "Height=\"5\">%1</Footer></Group>%2%3</Data><Band Height=\"5\">%4</Band>")
            .arg(footer,
                 text.arg(QStringLiteral("Condition=\"price / qty &lt; 3 or qty = 0\" "
                                         "ConditionFill=\"red\""),
                          QStringLiteral("[Line]. [qty * price:0.00] [price / qty:0.000] "
                                         "[IIF(qty &gt; 1, 'many', 'one')]")),
                 text.arg(QStringLiteral("HideZeros=\"true\""), QStringLiteral("[qty]")),
                 text.arg(QString(), QStringLiteral("all [SUM(qty * price):0.00] per piece "
                                                    "[SUM(qty * price) / SUM(qty):0.0000] "
                                                    "[COUNT() - COUNT(price)] missing")));
    const TPreparedReport report =
        Build(database, Template(DataSet("Rows", "SELECT * FROM orders ORDER BY id"), page));
    QStringList looks;
    for (const TReportObject& object : report.pages.first().objects) {
        const auto& printed = std::get<TTextObject>(object);
        looks << printed.text + (printed.bold ? "*" : "") + (printed.fill.isValid() ? "#" : "");
    }
    const auto sql = [&](const char* where) {
        return database.Scalar(
            QStringLiteral("SELECT unit || ': ' || printf('%.2f', SUM(qty * price)) || ' ' || "
                           "printf('%.3f', AVG(price / NULLIF(qty, 0))) || ' ' || "
                           "COUNT(qty * price) || ' ' || MAX(unit || qty) FROM orders %1")
                .arg(QString::fromUtf8(where)));
    };
    const QString all =
        database.Scalar(QStringLiteral("SELECT 'all ' || printf('%.2f', SUM(qty * price)) || "
                                       "' per piece ' || printf('%.4f', SUM(qty * price) / "
                                       "SUM(qty)) || ' ' || (COUNT(*) - COUNT(price)) || "
                                       "' missing' FROM orders"));
    EXPECT_EQ(all, "all 35.75 per piece 3.5750 1 missing");
    EXPECT_EQ(looks, (QStringList{"1. 21.00 5.250 many", "2", "2. 0.00  one#", "", "3.   many", "4",
                                  sql("WHERE unit = 'A'") + "*", "4. 7.25 7.250 one", "1",
                                  "5. 7.50 0.833 many#", "3", sql("WHERE unit = 'B'"), all}));
}

TEST(DataSetReportTest, AChartTakesItsGroupsRowsOrItsDataSet)
{
    const PlantDatabase database(
        {"CREATE TABLE c (unit TEXT, hour TEXT, plan REAL, fact REAL)",
         "INSERT INTO c VALUES ('A', '2026-12-13 01:00', 10, 9), ('A', '2026-12-13 02:00', 10, "
         "NULL), ('B', '2026-12-13 01:00', 5, 6)"});
    const QString chart = QStringLiteral(
        "<Chart Left=\"0\" Top=\"0\" Width=\"80\" Height=\"30\" Type=\"Line\" Category=\"hour\" "
        "CategoryFormat=\"HH:mm\" Title=\"[unit]\" XTitle=\"Hour\" YTitle=\"t\">"
        "<Series Field=\"fact\" Title=\"Fact\" Type=\"Bar\" Color=\"#102030\"/>"
        "<Series Field=\"plan\"/></Chart>");
    const QString page =
        QStringLiteral("<Data Height=\"1\" DataSet=\"Rows\"><Group Field=\"unit\"><Footer "
                       "Height=\"30\">%1</Footer></Group></Data>"
                       "<Band Height=\"30\"><Chart Left=\"0\" Top=\"0\" Width=\"80\" Height=\"30\" "
                       "DataSet=\"Rows\" Category=\"unit\" Legend=\"false\"><Series "
                       "Field=\"fact\"/></Chart></Band>")
            .arg(chart);
    const TPreparedReport report =
        Build(database, Template(DataSet("Rows", "SELECT * FROM c ORDER BY unit, hour"), page));
    QList<TChartObject> charts;
    for (const TReportPage& reportPage : report.pages) {
        for (const TReportObject& object : reportPage.objects) {
            if (const auto* found = std::get_if<TChartObject>(&object))
                charts << *found;
        }
    }
    ASSERT_EQ(charts.size(), 3);
    EXPECT_EQ(charts[0].title, "A") << "placeholders in titles are filled";
    EXPECT_EQ(charts[0].xTitle, "Hour");
    EXPECT_EQ(charts[0].categories, (QStringList{"01:00", "02:00"}));
    ASSERT_EQ(charts[0].series.size(), 2);
    EXPECT_EQ(
        charts[0].series[0],
        (TChartSeries{"Fact", QColor(0x10, 0x20, 0x30), TChartKind::Bar, {9.0, std::nullopt}}));
    EXPECT_EQ(charts[0].series[1].title, "plan");
    EXPECT_EQ(charts[0].series[1].kind, TChartKind::Line);
    EXPECT_EQ(charts[0].series[1].values, (QList<std::optional<double>>{10.0, 10.0}));
    EXPECT_EQ(charts[1].categories, QStringList{"01:00"});
    EXPECT_EQ(charts[0].bounds, QRectF(10, 12, 80, 30)) << "below the group's two rows of 1 mm";
    EXPECT_EQ(charts[2].categories, (QStringList{"A", "A", "B"}));
    EXPECT_FALSE(charts[2].legend);
}

// Numbers from 1 to `count`, made by the query as they are fetched.
QString Numbers(qint64 count)
{
    return DataSet(QStringLiteral("Numbers"),
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < %1) SELECT i, i * 2 AS twice FROM n")
                       .arg(count));
}

struct LimitCase {
    const char* name;
    qint64 rows;          // of the data set
    TReportLimits limits; // rows, pages and chart points
    const char* error;    // empty: within the limits
};

TEST(DataSetReportTest, ReportsStopAtTheirLimits)
{
    // 5 mm rows on 80 mm of body: 16 a page. 40 rows: 3 pages, a chart of 80 points.
    const QString rowsAndChart =
        QStringLiteral("<Data Height=\"5\" DataSet=\"Numbers\"><Text Left=\"0\" Top=\"0\" "
                       "Width=\"80\" Height=\"5\">[i]</Text></Data>") +
        QStringLiteral("<Band Height=\"30\"><Chart Left=\"0\" Top=\"0\" Width=\"80\" "
                       "Height=\"30\" DataSet=\"Numbers\" Category=\"i\"><Series Field=\"i\"/>"
                       "<Series Field=\"twice\"/></Chart></Band>");
    const LimitCase cases[] = {
        {"ten million rows", 10'000'000, {.rows = 1000}, "returns more than 1000 rows, the limit"},
        {"rows at the limit", 40, {.rows = 40}, ""},
        {"rows over the limit", 41, {.rows = 40}, "returns more than 40 rows, the limit"},
        {"pages over the limit", 40, {.pages = 2}, "runs to more than 2 pages, the limit"},
        {"pages at the limit", 40, {.pages = 3}, ""},
        {"chart points over the limit",
         40,
         {.chartPoints = 79},
         "a chart would draw 80 points, more than the limit of 79"},
        {"chart points at the limit", 40, {.chartPoints = 80}, ""},
        {"no limits", 40, {.templateBytes = 0, .rows = 0, .pages = 0, .chartPoints = 0}, ""},
    };
    const PlantDatabase database({});
    for (const LimitCase& test : cases) {
        SCOPED_TRACE(test.name);
        TSqlDataSource source = database.Source(test.limits.rows);
        const TReportTemplate report =
            ReadReportTemplate(Template(Numbers(test.rows), rowsAndChart));
        try {
            const TPreparedReport prepared = BuildReport(report, {}, RunTime, &source, test.limits);
            EXPECT_EQ(QString::fromUtf8(test.error), QString()) << "built within the limits";
            EXPECT_EQ(prepared.pages.size(), 3);
        } catch (const LimitError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(test.error)))
                << error.Message().toStdString();
            EXPECT_NE(QString::fromUtf8(test.error), QString()) << "refused within the limits";
        }
    }
}

struct DataFault {
    const char* name;
    const char* dataSets;
    const char* page;
    const char* message;
};

class DataFaultTest : public testing::TestWithParam<DataFault> {};

TEST_P(DataFaultTest, NamesTheDataSetAndTheReason)
{
    const PlantDatabase database({"CREATE TABLE t (x INTEGER)"});
    try {
        Build(database,
              Template(QString::fromUtf8(GetParam().dataSets), QString::fromUtf8(GetParam().page)));
        FAIL() << "built";
    } catch (const DataError& error) {
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8(GetParam().message)))
            << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DataFaultTest,
    testing::Values(
        DataFault{"MissingTable",
                  R"(<DataSet Name="Rows" Connection="plant">SELECT * FROM missing</DataSet>)",
                  R"(<Data Height="5" DataSet="Rows"/>)",
                  "data set \"Rows\": Unable to execute statement: no such table: missing"},
        DataFault{"UnknownConnection",
                  R"(<DataSet Name="Rows" Connection="historian">SELECT 1</DataSet>)",
                  R"(<Data Height="5" DataSet="Rows"/>)",
                  "data set \"Rows\": there is no connection \"historian\""},
        DataFault{
            "ParameterWithoutValue",
            R"(<DataSet Name="Rows" Connection="plant">SELECT * FROM t WHERE x = :Shift</DataSet>)",
            R"(<Data Height="5" DataSet="Rows"/>)",
            "data set \"Rows\": no variable gives the parameter :Shift"},
        DataFault{
            "ChartDataSet", R"(<DataSet Name="Bad" Connection="plant">SELEC 1</DataSet>)",
            R"(<Band Height="5"><Chart Left="0" Top="0" Width="5" Height="5" DataSet="Bad" Category="x"><Series Field="x"/></Chart></Band>)",
            "data set \"Bad\": Unable to execute statement: near \"SELEC\": syntax error"}),
    [](const testing::TestParamInfo<DataFault>& test) { return test.param.name; });

} // namespace
