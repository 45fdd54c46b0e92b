#include "RunPlaceholders.h"

#include "LaunchTask.h"
#include "RunValues.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <time.h>

namespace {

// Local time is Berlin's for the test: it changes to summer time on
// 29.03.2026 at 02:00 and back on 25.10.2026 at 03:00.
class BerlinTime {
public:
    BerlinTime() : saved_(qgetenv("TZ")), wasSet_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~BerlinTime()
    {
        if (wasSet_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    BerlinTime(const BerlinTime&) = delete;
    BerlinTime& operator=(const BerlinTime&) = delete;

private:
    QByteArray saved_;
    bool wasSet_;
};

QDateTime Local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

class RunPlaceholdersTest : public ::testing::Test {
protected:
    BerlinTime zone;
    // Night shift from 22:00, morning from 06:00, day from 14:00.
    ShiftTable shifts = ShiftTable::Default();
};

TEST_F(RunPlaceholdersTest, MomentsAndShiftsOfTheRunsStart)
{
    const struct {
        QDateTime start;
        const char* text;
        const char* filled;
    } cases[] = {
        {Local(2026, 12, 14, 7, 5), "{date-1d:yyyy-MM-dd}", "2026-12-13"},
        {Local(2026, 12, 14, 7, 5), "{date:yyyy-MM-01}", "2026-12-01"},
        {Local(2026, 12, 14, 7, 5), "{date}/{time}", "2026-12-14/07:05:00"},
        {Local(2026, 12, 14, 7, 5), "{time+30m:HH:mm}", "07:35"},
        {Local(2026, 12, 14, 7, 5), "{date-2w:dd.MM}", "30.11"},
        {Local(2026, 12, 14, 7, 5), "{date-1y:yyyy}", "2025"},
        {Local(2026, 12, 14, 7, 5), "{date-1M+1d:yyyy-MM-dd}", "2026-11-15"},
        {Local(2026, 12, 14, 7, 5), "from {date-1d:dd.MM.yyyy} to {date:dd.MM.yyyy}",
         "from 13.12.2026 to 14.12.2026"},
        // Across the ends of a month and a year; a month back from the 31st.
        {Local(2027, 1, 1, 0, 30), "{date-1d:yyyy-MM-dd}", "2026-12-31"},
        {Local(2027, 1, 1, 0, 30), "{date-1M:yyyy-MM}", "2026-12"},
        {Local(2027, 1, 1, 0, 30), "{time-1h:yyyy-MM-dd HH:mm}", "2026-12-31 23:30"},
        {Local(2026, 3, 31, 8), "{date-1M:yyyy-MM-dd}", "2026-02-28"},
        {Local(2028, 3, 31, 8), "{date-1M:yyyy-MM-dd}", "2028-02-29"},
        // Over the change to summer time: a day back keeps the hour, 8 hours
        // back are 8 hours elapsed (10:00 CEST is 08:00 UTC, 00:00 UTC is 01:00 CET).
        {Local(2026, 3, 29, 10), "{date-1d:yyyy-MM-dd HH:mm}", "2026-03-28 10:00"},
        {Local(2026, 3, 29, 10), "{time-8h:HH:mm}", "01:00"},
        {Local(2026, 10, 25, 12), "{time-12h:dd HH:mm}", "25 01:00"},
        // Shifts, across midnight and the year's end.
        {Local(2026, 12, 13, 3), "{shiftstart}", "2026-12-12 22:00"},
        {Local(2026, 12, 13, 3), "{shiftend:HH:mm}", "06:00"},
        {Local(2026, 12, 13, 3), "{shiftstart-1:dd HH:mm}|{shiftend-1:dd HH:mm}",
         "12 14:00|12 22:00"},
        {Local(2026, 12, 13, 6), "{shiftstart-1:dd HH:mm}", "12 22:00"},
        {Local(2026, 12, 13, 23), "{shiftstart+1:dd HH:mm}", "14 06:00"},
        {Local(2027, 1, 1, 7), "{shiftstart-2:yyyy-MM-dd HH:mm}", "2026-12-31 14:00"},
        {Local(2027, 1, 1, 7), "{shiftstart-6:yyyy-MM-dd HH:mm}", "2026-12-30 06:00"},
        {Local(2026, 3, 29, 7), "{shiftstart-1:dd HH:mm}..{shiftend-1:dd HH:mm}",
         "28 22:00..29 06:00"},
        // Braces, the task, parameters; a text without "{" as it is.
        {Local(2026, 12, 14, 7), "{{date}} {task}", "{date} Сводка"},
        {Local(2026, 12, 14, 7), "}}{{", "}{"},
        {Local(2026, 12, 14, 7), "a}b:c/d}}", "a}b:c/d}}"},
        {Local(2026, 12, 14, 7), "{param:folder}/{param:Line}", "a/b:c/Печь 1"},
        {Local(2026, 12, 14, 7), "{time:HH'h'mm}", "07h00"},
    };
    for (const auto& c : cases) {
        RunPlaceholders placeholders(c.start, shifts, QStringLiteral("Сводка"));
        placeholders.SetParameter(QStringLiteral("Folder"), QStringLiteral("a/b:c"));
        placeholders.SetParameter(QStringLiteral("line"), QStringLiteral("Печь 1"));
        EXPECT_EQ(placeholders.Fill(QString::fromUtf8(c.text)), QString::fromUtf8(c.filled))
            << c.text << " at " << c.start.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(RunPlaceholdersTest, WhatCannotBeFilledIsAnErrorNamingIt)
{
    const struct {
        const char* text;
        const char* named; // what the message quotes
    } cases[] = {
        {"{day:yyyy}", "{day:yyyy}"},
        {"{Date}", "{Date}"},
        {"{date-1x:yyyy}", "{date-1x:yyyy}"},
        {"{date-1:yyyy}", "{date-1:yyyy}"},
        {"{shiftstart-1d}", "{shiftstart-1d}"},
        {"{shiftstart-1-1}", "{shiftstart-1-1}"},
        {"{date:}", "{date:}"},
        {"{date:-}", "{date:-}"},
        {"{task:x}", "{task:x}"},
        {"{param}", "{param}"},
        {"{param:Missing}", "{param:Missing}"},
        {"report {date:yyyy", "{date:yyyy"},
        {"{date} }", "{date} }"},
    };
    RunPlaceholders placeholders(Local(2026, 12, 14, 7), shifts, QStringLiteral("Сводка"));
    for (const auto& c : cases) {
        try {
            const QString filled = placeholders.Fill(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " gave " << filled.toStdString();
        } catch (const PlaceholderError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.named)))
                << error.Message().toStdString();
        }
    }
}

TEST_F(RunPlaceholdersTest, PathsGetNoFoldersFromWhatTheyFillIn)
{
    RunPlaceholders placeholders(Local(2026, 12, 14, 7), shifts, QStringLiteral("Цех: 1/2"));
    placeholders.SetParameter(QStringLiteral("Line"), QStringLiteral("../a:b*c?"));
    placeholders.SetParameter(QStringLiteral("Dots"), QStringLiteral(".."));
    EXPECT_EQ(placeholders.FillPath(u"out/{date-1d:yyyy}/{date-1d:yyyy-MM-dd} {task}.pdf"),
              QStringLiteral("out/2026/2026-12-13 Цех_ 1_2.pdf"));
    EXPECT_EQ(placeholders.FillPath(u"/srv/{param:Line}.pdf"),
              QStringLiteral("/srv/.._a_b_c_.pdf"));
    EXPECT_EQ(placeholders.FillPath(u"../out/{date:dd'/'MM}.pdf"),
              QStringLiteral("../out/14_12.pdf"));
    EXPECT_EQ(placeholders.FillPath(u"/srv/out/report.pdf"), QStringLiteral("/srv/out/report.pdf"));
    for (const char16_t* leaving :
         {u"/srv/out/{param:Dots}/x.pdf", u"/srv/out/.{date:'.'}/x.pdf", u"/srv/{date:'..'}"}) {
        EXPECT_THROW(placeholders.FillPath(leaving), PlaceholderError)
            << QString::fromUtf16(leaving).toStdString();
    }
}

TEST_F(RunPlaceholdersTest, AShiftTableThatCannotBeReadFailsOnlyTheShifts)
{
    RunPlaceholders placeholders(Local(2026, 12, 14, 7), ShiftTable::Unreadable("bad value"),
                                 QStringLiteral("Сводка"));
    EXPECT_EQ(placeholders.Fill(u"{date:yyyy}"), QStringLiteral("2026"));
    try {
        placeholders.Fill(u"{shiftstart-1}");
        ADD_FAILURE() << "a shift of an unreadable table";
    } catch (const PlaceholderError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("bad value")));
    }
}

TEST_F(RunPlaceholdersTest, ShiftTablesReadFromText)
{
    EXPECT_EQ(ShiftTable::FromText(QStringLiteral("19:00, 7:00")).ToText(),
              QStringLiteral("07:00 19:00"));
    EXPECT_EQ(ShiftTable::Default().ToText(), QStringLiteral("06:00 14:00 22:00"));
    for (const char* bad : {"", " ; ", "25:00", "7", "06:00 06:00", "6:00 x"})
        EXPECT_THROW(ShiftTable::FromText(QString::fromUtf8(bad)), std::invalid_argument) << bad;
    const ShiftTable twoShifts = ShiftTable::FromText(QStringLiteral("07:00 19:00"));
    EXPECT_EQ(twoShifts.ShiftStart(Local(2026, 12, 14, 6), -1), Local(2026, 12, 13, 7));
    EXPECT_EQ(twoShifts.ShiftStart(Local(2026, 12, 14, 6), 3), Local(2026, 12, 15, 7));
}

TEST_F(RunPlaceholdersTest, ATasksRunValuesNameWhatFailed)
{
    TLaunchTask task;
    task.SetName(QStringLiteral("Сводка"));
    task.AddParam(QStringLiteral("Day"), QStringLiteral("{date-1d:yyyy-MM-dd}"));
    task.AddParam(QStringLiteral("Title"), QStringLiteral("Сводка за {param:day}"));
    task.AddParam(QStringLiteral("Fixed"), QStringLiteral("13.12.2026"));
    task.export_ = true;
    task.exportpath = QStringLiteral("reports/{param:Day}.pdf");
    const RunValues values = FillRunValues(task, Local(2026, 12, 14, 7), shifts);
    EXPECT_EQ(values.paramValues,
              QStringList({"2026-12-13", "Сводка за 2026-12-13", "13.12.2026"}));
    EXPECT_EQ(values.exportPath, QStringLiteral("reports/2026-12-13.pdf"));

    task.ParamValues[1] = QStringLiteral("{param:Later}");
    task.AddParam(QStringLiteral("Later"), QStringLiteral("x"));
    try {
        FillRunValues(task, Local(2026, 12, 14, 7), shifts);
        ADD_FAILURE() << "a later parameter named";
    } catch (const PlaceholderError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Title")))
            << error.Message().toStdString();
    }
    task.ParamValues[1] = QString();
    task.exportpath = QStringLiteral("reports/{dat}.pdf");
    EXPECT_THROW(FillRunValues(task, Local(2026, 12, 14, 7), shifts), PlaceholderError);
    task.export_ = false; // an export path that is not used does not stop a run
    EXPECT_NO_THROW(FillRunValues(task, Local(2026, 12, 14, 7), shifts));
}

} // namespace
