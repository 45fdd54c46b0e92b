#include "StatusAnswer.h"

#include "InstanceHolder.h"
#include "Planner.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// 13.12.2026 08:00:04 UTC.
const SystemTimePoint Morning = SystemTimePoint(std::chrono::seconds(1797148804));

class StatusAnswerTest : public ::testing::Test {
protected:
    // The status shows local time; Moscow keeps no daylight saving time.
    void SetUp() override
    {
        savedZone_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Moscow");
        ::tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", savedZone_);
        ::tzset();
    }

    QByteArray savedZone_;
};

TaskRunStatus Ended(RunOutcome outcome)
{
    return {.state = TaskRunState::Idle,
            .lastRun = Morning,
            .lastOutcome = std::move(outcome),
            .runCount = 1};
}

TEST_F(StatusAnswerTest, EachTaskIsALineOfItsStateAndLastOutcome)
{
    const InstanceHolder holder{4242, ProgramMode::Service, QStringLiteral("/var/lib/t/plant1")};
    PlannerSnapshot snapshot{.planning = true, .queued = 1, .tasks = {}};
    struct Row {
        QString name;
        TaskRunStatus status;
        QString line;
    };
    const Row rows[] = {
        {QStringLiteral("Новая"), {}, QStringLiteral("Новая\tidle\tnone\t\t")},
        {QStringLiteral("Утро"), Ended(RunOutcome::Success()),
         QStringLiteral("Утро\tidle\tsucceeded\t13.12.2026 11:00:04\t")},
        {QStringLiteral("Склад"), Ended(RunOutcome::Ended(2, "docvane: no template\n")),
         QStringLiteral(
             "Склад\tidle\tfailed\t13.12.2026 11:00:04\tшаблон отсутствует или повреждён")},
        {QStringLiteral("Печь"), Ended(RunOutcome::Terminated()),
         QStringLiteral("Печь\tidle\tterminated\t13.12.2026 11:00:04\tпревышено время ожидания")},
        {QStringLiteral("Цех"), Ended(RunOutcome::NotStarted(QStringLiteral("No such file"))),
         QStringLiteral("Цех\tidle\tnot-started\t13.12.2026 11:00:04\tNo such file")},
        {QStringLiteral("Смена"),
         {.state = TaskRunState::Queued},
         QStringLiteral("Смена\tqueued\tnone\t\t")},
        // Tabs and line ends inside a name or a text would break the columns.
        {QStringLiteral("Цех\t2\nночь"),
         {.state = TaskRunState::Running,
          .lastRun = Morning,
          .lastOutcome = RunOutcome::NotStarted(QStringLiteral("нет\tфайла"))},
         QStringLiteral("Цех 2 ночь\trunning\tnot-started\t13.12.2026 11:00:04\tнет файла")},
    };
    QString expected = QStringLiteral("ok\nprocess: 4242 (service)\nprogram folder: "
                                      "/var/lib/t/plant1\nplanning: on\nqueued: 1\n");
    for (const Row& row : rows) {
        snapshot.tasks.push_back({row.name, row.status});
        expected += row.line + u'\n';
    }
    EXPECT_EQ(QString::fromUtf8(StatusAnswer(holder, snapshot)), expected);
}

TEST(ControlAnswers, TheFirstLineTellsTheAdminToolWhetherItWorked)
{
    EXPECT_EQ(OkAnswer(QStringLiteral("2 tasks\n")), QByteArray("ok\n2 tasks\n"));
    EXPECT_EQ(FailedAnswer(QStringLiteral("не прочитан")),
              QStringLiteral("failed\nне прочитан\n").toUtf8());
    const PlannerSnapshot stopped{.planning = false, .queued = 0, .tasks = {{}, {}}};
    EXPECT_EQ(ServiceStatusLine(stopped),
              QStringLiteral("Планирование остановлено; задач: 2, в очереди: 0"));
}

} // namespace
