/*
 * Runs the next command of the admin program. It prints the moments a configuration's tasks will
 * next be due, one line per moment: task name, a tab, then dd.MM.yyyy hh:mm:ss. Each case writes
 * an encrypted configuration into the sandbox and asks from a fixed --from moment for a given
 * --count. It runs in a chosen time zone, Moscow unless the case names another. The forecast table
 * pins the schedule rules for the interval, period and date attributes. The two plain tests check
 * task order, the default count and the default start.
 */
#include "AdminSandbox.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

class AdminNextTest : public testing::Test {
protected:
    AdminSandbox sandbox;
};

struct Forecast {
    const char* name;
    QString task; // a report element named "T"
    const char* from;
    int count;
    QStringList moments;
    // Passed to the run as the tool's local zone. The Berlin cases rely on daylight saving, which
    // Moscow does not observe.
    const char* timeZone = "Europe/Moscow";
};

class AdminForecastTest : public AdminNextTest, public testing::WithParamInterface<Forecast> {};

// The start moment counts as due. From exactly 10:00:00 an hourly task lists 10:00:00 first. From
// 10:31:00 a task at :30:15 skips 10:30:15 and starts at 11:30:15.
TEST_P(AdminForecastTest, ListsTheMomentsTheScheduleAnswersDue)
{
    const Forecast& forecast = GetParam();
    sandbox.WriteConfiguration(QStringLiteral("taskvane.cr"), ConfigurationText(forecast.task));

    // The empty second argument is the standard input.
    const AdminRun run = sandbox.Run({"next", "taskvane.cr", "--from", forecast.from, "--count",
                                      QString::number(forecast.count)},
                                     {}, QString::fromLatin1(forecast.timeZone));

    EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
    QStringList expected;
    for (const QString& moment : forecast.moments)
        expected << QStringLiteral("T\t") + moment;
    EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts), expected);
}

QString Task(std::initializer_list<std::pair<const char*, std::optional<QString>>> attributes)
{
    QString element = ReportElement(attributes);
    // ReportElement names its element Задача; this renames it T to match the prefix each expected
    // line gets.
    return element.replace(QStringLiteral("name=\"Задача\""), QStringLiteral("name=\"T\""));
}

// Period 5 counts from midnight, so after 20:00 comes 00:00, not 01:00. With hour 10 and period 3
// the hours are 1, 4, 7, 10 and on. A period longer than a day leaves only the given hour. Daily
// period 2 means odd days of the month, so the 31st and the next 1st come back to back. Day 31
// skips shorter months, and 29 February waits for leap years. A single run is listed only within
// thirty years ahead and not in the past. In Berlin, the spring night lacks 02:30, and the
// repeated autumn hour is listed once.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdminForecastTest,
    testing::Values(Forecast{"HourlyAtItsMinuteAndSecond",
                             Task({{"minute", "30"}, {"second", "15"}}),
                             "10.03.2024 10:31:00",
                             3,
                             {"10.03.2024 11:30:15", "10.03.2024 12:30:15", "10.03.2024 13:30:15"}},
                    Forecast{"TheFromMomentItself",
                             Task({}),
                             "10.03.2024 10:00:00",
                             2,
                             {"10.03.2024 10:00:00", "10.03.2024 11:00:00"}},
                    Forecast{"HourlyEveryFifthHourFromMidnight",
                             Task({{"period", "5"}}),
                             "10.03.2024 18:00:00",
                             4,
                             {"10.03.2024 20:00:00", "11.03.2024 00:00:00", "11.03.2024 05:00:00",
                              "11.03.2024 10:00:00"}},
                    Forecast{"HourlyCountsBackwardsFromItsHour",
                             Task({{"period", "3"}, {"hour", "10"}}),
                             "10.03.2024 00:00:00",
                             3,
                             {"10.03.2024 01:00:00", "10.03.2024 04:00:00", "10.03.2024 07:00:00"}},
                    Forecast{"HourlyPeriod1000OnlyAtItsHour",
                             Task({{"period", "1000"}, {"hour", "7"}}),
                             "10.03.2024 08:00:00",
                             2,
                             {"11.03.2024 07:00:00", "12.03.2024 07:00:00"}},
                    Forecast{"DailyEverySecondDayOfTheMonth",
                             Task({{"interval", "2"}, {"period", "2"}, {"hour", "8"}}),
                             "30.01.2024 09:00:00",
                             3,
                             {"31.01.2024 08:00:00", "01.02.2024 08:00:00", "03.02.2024 08:00:00"}},
                    Forecast{"MonthlyEverySecondMonth",
                             Task({{"interval", "3"}, {"period", "2"}, {"day", "15"}}),
                             "01.01.2023 00:00:00",
                             6,
                             {"15.01.2023 00:00:00", "15.04.2023 00:00:00", "15.06.2023 00:00:00",
                              "15.08.2023 00:00:00", "15.10.2023 00:00:00", "15.12.2023 00:00:00"}},
                    Forecast{
                        "MonthlyOnThe31stSkipsShortMonths",
                        Task({{"interval", "3"}, {"day", "31"}, {"hour", "23"}, {"minute", "59"}}),
                        "01.01.2024 00:00:00",
                        3,
                        {"31.01.2024 23:59:00", "31.03.2024 23:59:00", "31.05.2024 23:59:00"}},
                    Forecast{"YearlyEverySecondYear",
                             Task({{"interval", "4"}, {"period", "2"}, {"month", "3"}}),
                             "01.01.2014 00:00:00",
                             4,
                             {"01.03.2014 00:00:00", "01.03.2015 00:00:00", "01.03.2016 00:00:00",
                              "01.03.2018 00:00:00"}},
                    Forecast{"YearlyOn29February",
                             Task({{"interval", "4"}, {"day", "29"}, {"month", "2"}}),
                             "01.03.2023 00:00:00",
                             2,
                             {"29.02.2024 00:00:00", "29.02.2028 00:00:00"}},
                    Forecast{"YearlyPeriod1000NeverAgain",
                             Task({{"interval", "4"}, {"period", "1000"}}),
                             "01.01.2020 00:00:00",
                             5,
                             {}},
                    Forecast{"Once",
                             Task({{"interval", "5"},
                                   {"day", "15"},
                                   {"month", "6"},
                                   {"year", "2053"},
                                   {"hour", "12"},
                                   {"minute", "34"},
                                   {"second", "56"}}),
                             "01.01.2024 00:00:00",
                             5,
                             {"15.06.2053 12:34:56"}},
                    Forecast{"OnceBeyondThirtyYears",
                             Task({{"interval", "5"}, {"year", "2054"}, {"month", "6"}}),
                             "01.01.2024 00:00:00",
                             5,
                             {}},
                    Forecast{"OnceInThePast",
                             Task({{"interval", "5"}, {"year", "2020"}}),
                             "01.01.2024 00:00:00",
                             5,
                             {}},
                    Forecast{"DailyPeriodZeroNeverDue",
                             Task({{"interval", "2"}, {"period", "0"}}),
                             "01.01.2024 00:00:00",
                             5,
                             {}},
                    Forecast{"SkippedWallClockMomentIsNeverDue",
                             Task({{"interval", "2"}, {"hour", "2"}, {"minute", "30"}}),
                             "30.03.2024 00:00:00",
                             3,
                             {"30.03.2024 02:30:00", "01.04.2024 02:30:00", "02.04.2024 02:30:00"},
                             "Europe/Berlin"},
                    Forecast{"RepeatedWallClockHourIsListedOnce",
                             Task({{"minute", "30"}}),
                             "27.10.2024 01:00:00",
                             3,
                             {"27.10.2024 01:30:00", "27.10.2024 02:30:00", "27.10.2024 03:30:00"},
                             "Europe/Berlin"}),
    [](const testing::TestParamInfo<Forecast>& test) { return test.param.name; });

// Tasks print in file order, five moments each when --count is absent, and the task without a path
// attribute prints nothing. From one second past midnight, the yearly task's midnight that year is
// already past, so it starts a year later. The hourly task starts at 01:00.
TEST_F(AdminNextTest, TasksInFileOrderFiveMomentsEach)
{
    sandbox.WriteConfiguration(
        QStringLiteral("taskvane.cr"),
        ConfigurationText(ReportElement({{"name", "Годовой"}, {"interval", "4"}}) +
                          ReportElement({{"name", "Без пути"}, {"path", std::nullopt}}) +
                          ReportElement({{"name", "Часовой"}})));

    const AdminRun run = sandbox.Run({"next", "taskvane.cr", "--from=01.01.2024 00:00:01"});

    EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
    QStringList expected;
    for (int year = 2025; year <= 2029; ++year)
        expected << QStringLiteral("Годовой\t01.01.%1 00:00:00").arg(year);
    for (int hour = 1; hour <= 5; ++hour)
        expected
            << QStringLiteral("Часовой\t01.01.2024 %1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts), expected);
}

TEST_F(AdminNextTest, WithoutFromItStartsNow)
{
    sandbox.WriteConfiguration(QStringLiteral("taskvane.cr"),
                               ConfigurationText(ReportElement({{"name", "T"}})));
    const QTimeZone moscow("Europe/Moscow");
    const QDateTime before = QDateTime::currentDateTime().toTimeZone(moscow);

    const AdminRun run = sandbox.Run({"next", "taskvane.cr", "--count", "1"});

    const QDateTime after = QDateTime::currentDateTime().toTimeZone(moscow);
    EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
    const QStringList line = run.out.trimmed().split(u'\t');
    ASSERT_EQ(line.size(), 2) << run.out;
    QDateTime moment = QDateTime::fromString(line[1], QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // The printed text carries no zone. It is the tool's Moscow time, so the parsed value is
    // placed in that zone before instants are compared.
    moment.setTimeZone(moscow);
    ASSERT_TRUE(moment.isValid()) << line[1];
    EXPECT_EQ(moment.time().minute(), 0);
    EXPECT_EQ(moment.time().second(), 0);
    // The output has whole seconds and the start moment itself can be due, so the lower bound
    // drops the milliseconds. An hourly task is due within an hour after the run.
    EXPECT_GE(moment, before.addMSecs(-before.time().msec()));
    EXPECT_LE(moment, after.addSecs(3600));
}

} // namespace
