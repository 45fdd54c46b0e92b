// What the task list shows of runs, and the announcement of a run that did
// not succeed from the notification-area icon.

#include "FormIcons.h"
#include "MainFormFixture.h"
#include "NotificationAreaIcon.h"
#include "NotificationSettings.h"
#include "RunHistory.h"
#include "RunStatusColumn.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Queued one minute before now; a started outcome gets started 1 s and ended 4 s after that, e.g.
// queued 12:00:00, started 12:00:01, ended 12:00:04, while NotStarted leaves both unset.
RunRecord Finished(const TLaunchTask& task, const RunOutcome& outcome)
{
    RunRecord run;
    run.task = task.Name();
    run.queued = TheSystemClock().Now() - 1min;
    if (outcome.Kind() != RunOutcomeKind::NotStarted) {
        run.started = run.queued + 1s;
        run.ended = run.queued + 4s;
    }
    run.outcome = outcome;
    return run;
}

RunOutcome TemplateMissing()
{
    // Exit code 2 with the generator's error output; the row and the announcements must show both.
    return RunOutcome::Ended(2, "docvane: template missing\n");
}

// The Planner tells its listeners that the task's state changed.
void AnnounceStatus(const TMainForm& form, TLaunchTask& task)
{
    // Emits the planner's signal from the test itself, without running any task.
    emit form.TaskPlanner().taskStatusChanged(&task);
}

// The task's run ends as the planning thread ends it: the task takes the
// outcome, then the Planner tells its listeners.
void EndRun(TMainForm& form, TLaunchTask& task, const RunOutcome& outcome)
{
    const RunRecord run = Finished(task, outcome);
    // The task takes the outcome before listeners hear of it, so they read the new state;
    // runFinished then hands them the record itself.
    task.RunFinished(run);
    AnnounceStatus(form, task);
    emit form.TaskPlanner().runFinished(&task, run);
}

QTreeWidgetItem* Row(const TMainForm& form, int row)
{
    // Null past the last row, so callers pass only existing rows.
    return form.TasksListView()->topLevelItem(row);
}

TEST_F(MainFormTest, TheStateColumnShowsEachStateAndOutcomeWithItsReason)
{
    const QString failedReason =
        QStringLiteral("шаблон отсутствует или повреждён: docvane: template missing");
    const struct {
        const char* what;
        std::function<void(TLaunchTask&)> drive;
        QString text;
        QString toolTip;
        QIcon icon;
    } cases[] = {
        {"queued", [](TLaunchTask& task) { task.SetRunState(TaskRunState::Queued); },
         QStringLiteral("в очереди"), QStringLiteral("в очереди"),
         RunStateIcon(TaskRunState::Queued)},
        {"running", [](TLaunchTask& task) { task.SetRunState(TaskRunState::Running); },
         QStringLiteral("выполняется"), QStringLiteral("выполняется"),
         RunStateIcon(TaskRunState::Running)},
        {"succeeded",
         [](TLaunchTask& task) { task.RunFinished(Finished(task, RunOutcome::Success())); },
         QStringLiteral("успешно"), QStringLiteral("успешно"),
         OutcomeIcon(RunOutcomeKind::Succeeded)},
        {"failed", [](TLaunchTask& task) { task.RunFinished(Finished(task, TemplateMissing())); },
         QStringLiteral("ошибка, код 2"), QStringLiteral("ошибка, код 2\n") + failedReason,
         OutcomeIcon(RunOutcomeKind::Failed)},
        {"terminated",
         [](TLaunchTask& task) { task.RunFinished(Finished(task, RunOutcome::Terminated())); },
         QStringLiteral("прервана по времени"),
         QStringLiteral("прервана по времени\nпревышено время ожидания"),
         OutcomeIcon(RunOutcomeKind::Terminated)},
        {"not started",
         [](TLaunchTask& task) {
             // The reason a run did not start is shown as given, under the state text in the
             // tooltip.
             task.RunFinished(
                 Finished(task, RunOutcome::NotStarted(QStringLiteral("No such file"))));
         },
         QStringLiteral("не запущена"), QStringLiteral("не запущена\nNo such file"),
         OutcomeIcon(RunOutcomeKind::NotStarted)},
        {"interrupted",
         [](TLaunchTask& task) { task.RunFinished(Finished(task, RunOutcome::Interrupted())); },
         QStringLiteral("прервана остановом"),
         QStringLiteral("прервана остановом\nпланирование остановлено"),
         OutcomeIcon(RunOutcomeKind::Interrupted)},
        {"queued again after a failure",
         [](TLaunchTask& task) {
             task.RunFinished(Finished(task, TemplateMissing()));
             // The text shows the new state, while the tooltip keeps the last outcome and its
             // reason below it.
             task.SetRunState(TaskRunState::Queued);
         },
         QStringLiteral("в очереди"), QStringLiteral("в очереди\nошибка, код 2\n") + failedReason,
         RunStateIcon(TaskRunState::Queued)},
        {"running again after a mail given up",
         [](TLaunchTask& task) {
             task.RunFinished(Finished(task, RunOutcome::Success()));
             // A mail given up after a successful run adds its own line to the tooltip under the
             // outcome.
             task.DeliveryFinished(FailedDeliveryStatus(QStringLiteral("Login denied")));
             task.SetRunState(TaskRunState::Running);
         },
         QStringLiteral("выполняется"),
         QStringLiteral("выполняется\nуспешно\nписьмо не доставлено: Login denied"),
         RunStateIcon(TaskRunState::Running)},
    };
    for (const auto& c : cases) {
        // A fresh window for each case, whose row 1 must start with an empty state column.
        auto form = Open();
        const QTreeWidgetItem* row = Row(*form, 1);
        EXPECT_EQ(row->text(RunStatusColumn), QString()) << "no run yet";
        EXPECT_TRUE(row->icon(RunStatusColumn).isNull());
        c.drive(*TasksList->Items(1));
        AnnounceStatus(*form, *TasksList->Items(1));
        EXPECT_EQ(row->text(RunStatusColumn), c.text) << c.what;
        EXPECT_EQ(row->toolTip(RunStatusColumn), c.toolTip) << c.what;
        EXPECT_EQ(row->icon(RunStatusColumn).cacheKey(), c.icon.cacheKey()) << c.what;
        // No case sets a last run time, so the time column keeps the never-run text.
        EXPECT_EQ(row->text(2), NeverRunText) << "no run time was set";
        // Row 0 is never driven, so it must stay blank: only the announced task's row is painted.
        EXPECT_EQ(Row(*form, 0)->text(RunStatusColumn), QString()) << c.what;
    }
}

TEST_F(MainFormTest, ARowIsRewrittenOnlyWhenItsTasksStatusChanged)
{
    auto form = Open();
    TLaunchTask& task = *TasksList->Items(0);
    task.RunFinished(Finished(task, TemplateMissing()));
    AnnounceStatus(*form, task);
    QTreeWidgetItem* row = Row(*form, 0);
    ASSERT_EQ(row->text(RunStatusColumn), QStringLiteral("ошибка, код 2"));
    // Overwriting the cell shows whether a later step repaints the row.
    row->setText(RunStatusColumn, QStringLiteral("untouched"));
    // A planner tick, and an announcement whose status is unchanged, both leave the overwritten
    // text.
    form->TaskPlanner().Tick();
    EXPECT_EQ(row->text(RunStatusColumn), QStringLiteral("untouched")) << "a tick paints nothing";
    AnnounceStatus(*form, task);
    EXPECT_EQ(row->text(RunStatusColumn), QStringLiteral("untouched")) << "nothing changed";

    task.SetRunState(TaskRunState::Running);
    AnnounceStatus(*form, task);
    EXPECT_EQ(row->text(RunStatusColumn), QStringLiteral("выполняется"));
    // The same outcome again is still a new run.
    task.RunFinished(Finished(task, TemplateMissing()));
    task.SetRunState(TaskRunState::Running);
    task.RunFinished(Finished(task, TemplateMissing()));
    row->setText(RunStatusColumn, QStringLiteral("stale"));
    AnnounceStatus(*form, task);
    EXPECT_EQ(row->text(RunStatusColumn), QStringLiteral("ошибка, код 2"));
}

TEST_F(MainFormTest, ARunThatEndsShowsInItsRowAtOnce)
{
    auto form = Open();
    // EndRun alone, with no second announcement, must paint the row.
    EndRun(*form, *TasksList->Items(2), RunOutcome::Terminated());
    EXPECT_EQ(Row(*form, 2)->text(RunStatusColumn), QStringLiteral("прервана по времени"));
}

TEST_F(MainFormEditing, ARowFilledAnewKeepsItsTasksStatus)
{
    TLaunchTask& task = *TasksList->Items(0);
    const RunRecord run = Finished(task, TemplateMissing());
    task.RunFinished(run);
    // The last run time is taken from the record's end, so the time column and the state describe
    // the same run.
    task.lastrun = ToLocalDateTime(*run.ended);
    AnnounceStatus(*form, task);
    const QString lastRunText = RowText(0, 2);
    ASSERT_EQ(lastRunText, DateTimeToStr(task.lastrun));
    Select(0);
    // Editing with the same name and template rebuilds the row, and the state and run time must
    // survive it.
    AnswerTaskEditor(QStringLiteral("Первая"), task.path);
    form->EditToolButtonClick();
    EXPECT_EQ(RowText(0, RunStatusColumn), QStringLiteral("ошибка, код 2"));
    EXPECT_EQ(RowText(0, 2), lastRunText) << "the run time agrees with the state after an edit";

    Select(0);
    // Shift+Down moves the selected task one row down; its state follows the task, and row 0 now
    // shows the second task's empty state.
    QTest::keyClick(form->TasksListView(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(Names()[1], QStringLiteral("Первая"));
    EXPECT_EQ(RowText(1, RunStatusColumn), QStringLiteral("ошибка, код 2"));
    EXPECT_EQ(RowText(0, RunStatusColumn), QString());
}

TEST_F(MainFormTest, ARunThatDidNotSucceedIsAnnouncedFromTheIconUnlessTurnedOff)
{
    const struct {
        const char* what;
        RunOutcome outcome;
        std::optional<QString> setting;
        bool area;
        std::optional<QStringList> message; // title and text; none when nothing is shown
    } cases[] = {
        {"failed", TemplateMissing(), std::nullopt, true,
         QStringList{
             QStringLiteral("Вторая: ошибка, код 2"),
             QStringLiteral("шаблон отсутствует или повреждён: docvane: template missing")}},
        {"terminated", RunOutcome::Terminated(), std::nullopt, true,
         QStringList{QStringLiteral("Вторая: прервана по времени"),
                     QStringLiteral("превышено время ожидания")}},
        {"not started", RunOutcome::NotStarted(QStringLiteral("Permission denied")), std::nullopt,
         true,
         QStringList{QStringLiteral("Вторая: не запущена"), QStringLiteral("Permission denied")}},
        {"failed, turned on", TemplateMissing(), QStringLiteral("1"), true,
         QStringList{
             QStringLiteral("Вторая: ошибка, код 2"),
             QStringLiteral("шаблон отсутствует или повреждён: docvane: template missing")}},
        {"succeeded", RunOutcome::Success(), std::nullopt, true, std::nullopt},
        {"interrupted by the user's stop", RunOutcome::Interrupted(), std::nullopt, true,
         std::nullopt},
        {"failed, turned off", TemplateMissing(), QStringLiteral("0"), true, std::nullopt},
        {"failed, no notification area", TemplateMissing(), std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The setting is cleared first, so cases with no setting check the default, which
        // announces failures.
        settings.DeleteValue(NotificationSettingsKey, RunFailuresValueName);
        if (c.setting)
            settings.WriteString(NotificationSettingsKey, RunFailuresValueName, *c.setting);
        // The probe captures c by reference; it is used only while this iteration's window lives.
        trayProbes.areaAvailable = [&c] {
            return c.area;
        };
        auto form = Open();
        // Each MessageShown carries the title and the text that the checks compare.
        QSignalSpy messages(form->TrayIcon(), &NotificationAreaIcon::MessageShown);
        EndRun(*form, *TasksList->Items(1), c.outcome);
        if (!c.message) {
            EXPECT_EQ(messages.count(), 0) << c.what;
            continue;
        }
        // Failed, terminated and not-started runs are announced once each; success, a stop by the
        // user, the setting at 0 or no notification area show nothing.
        ASSERT_EQ(messages.count(), 1) << c.what;
        EXPECT_EQ(messages[0][0].toString(), (*c.message)[0]) << c.what;
        EXPECT_EQ(messages[0][1].toString(), (*c.message)[1]) << c.what;
    }
}

TEST_F(MainFormTest, ClickingTheAnnouncementOpensTheWindow)
{
    trayProbes.areaAvailable = [] {
        return true;
    };
    auto form = Open();
    ASSERT_FALSE(form->isVisible());
    // Clicking the announcement shows the window, which Open left hidden.
    emit form->TrayIcon()->Icon()->messageClicked();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, FailuresStayOnTheIconUntilTheWindowOrAHistoryIsOpened)
{
    trayProbes.areaAvailable = [] {
        return true;
    };
    const QString plainToolTip = QStringLiteral("Планировщик задач генератора отчетов ИВК Кворикс");
    const struct {
        const char* what;
        std::function<void(TMainForm&)> look;
    } looks[] = {
        {"the window opened",
         [](TMainForm& form) {
             form.show();
         }},
        {"a history opened",
         [](TMainForm& form) {
             form.TasksListView()->setCurrentItem(Row(form, 0));
             SetNextModalHandler([](QDialog& dialog) { dialog.reject(); });
             form.HistoryMenuItemClick();
         }},
    };
    for (const auto& look : looks) {
        auto form = Open();
        const QSystemTrayIcon* icon = form->TrayIcon()->Icon();
        const qint64 plainIcon = icon->icon().cacheKey();
        EXPECT_EQ(icon->toolTip(), plainToolTip);

        // A success and a user's stop leave the icon unmarked.
        EndRun(*form, *TasksList->Items(0), RunOutcome::Success());
        EndRun(*form, *TasksList->Items(2), RunOutcome::Interrupted());
        EXPECT_FALSE(form->TrayIcon()->FailureMarked()) << "nothing failed";
        // Two failures mark the icon; the tooltip counts 2 and lists the latest first, so the
        // third task comes before the second.
        EndRun(*form, *TasksList->Items(1), TemplateMissing());
        EndRun(*form, *TasksList->Items(2), RunOutcome::Terminated());
        EXPECT_TRUE(form->TrayIcon()->FailureMarked());
        EXPECT_NE(icon->icon().cacheKey(), plainIcon) << "the icon carries the mark";
        EXPECT_EQ(icon->toolTip(), plainToolTip + QStringLiteral("\n"
                                                                 "Неудачных запусков с последнего "
                                                                 "просмотра: 2\n"
                                                                 "Третья: прервана по времени\n"
                                                                 "Вторая: ошибка, код 2"));

        // Showing the window, or opening a task's history even when it is dismissed, clears the
        // mark, the icon and the tooltip.
        look.look(*form);
        EXPECT_FALSE(form->TrayIcon()->FailureMarked()) << look.what;
        EXPECT_EQ(icon->icon().cacheKey(), plainIcon) << look.what;
        EXPECT_EQ(icon->toolTip(), plainToolTip) << look.what;
    }
}

TEST_F(MainFormTest, AFailureInTheOpenWindowIsSeenThere)
{
    trayProbes.areaAvailable = [] {
        return true;
    };
    auto form = Open();
    form->show();
    // A failure while the window is in view is not marked, but the same failure after minimizing
    // is.
    EndRun(*form, *TasksList->Items(1), TemplateMissing());
    EXPECT_FALSE(form->TrayIcon()->FailureMarked());
    form->showMinimized();
    EndRun(*form, *TasksList->Items(1), TemplateMissing());
    EXPECT_TRUE(form->TrayIcon()->FailureMarked()) << "a minimized window is not in view";
}

TEST_F(MainFormTest, AMailGivenUpShowsInTheRowAndOnTheIconLikeAFailedRun)
{
    trayProbes.areaAvailable = [] {
        return true;
    };
    const QString reply = QStringLiteral("RCPT failed: 550 mailbox unavailable");
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "notifications turned off");
        // The setting decides only whether a message is shown; the row, the icon mark and the
        // tooltip follow a given-up mail either way.
        settings.WriteString(NotificationSettingsKey, RunFailuresValueName,
                             announced ? QStringLiteral("1") : QStringLiteral("0"));
        auto form = Open();
        QSignalSpy messages(form->TrayIcon(), &NotificationAreaIcon::MessageShown);
        TLaunchTask& task = *TasksList->Items(1);
        EndRun(*form, task, RunOutcome::Success());
        // A successful run whose mail is then given up shows as a failure, with the server's reply
        // as the reason.
        form->TaskPlanner().DeliveryFinished(task, FailedDeliveryStatus(reply));

        const QTreeWidgetItem* row = Row(*form, 1);
        EXPECT_EQ(row->text(RunStatusColumn), QStringLiteral("успешно; письмо не доставлено"));
        EXPECT_EQ(row->toolTip(RunStatusColumn),
                  QStringLiteral("успешно\nписьмо не доставлено: ") + reply);
        EXPECT_EQ(row->icon(RunStatusColumn).cacheKey(),
                  OutcomeIcon(RunOutcomeKind::Failed).cacheKey());
        ASSERT_EQ(messages.count(), announced ? 1 : 0);
        if (announced) {
            EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Вторая: письмо не доставлено"));
            EXPECT_EQ(messages[0][1].toString(), reply);
        }
        EXPECT_TRUE(form->TrayIcon()->FailureMarked()) << "the window is not in view";
        EXPECT_TRUE(form->TrayIcon()->Icon()->toolTip().endsWith(
            QStringLiteral("Неудачных запусков с последнего просмотра: 1\n"
                           "Вторая: письмо не доставлено")))
            << form->TrayIcon()->Icon()->toolTip().toStdString();

        // The next mail of the task that gets through clears the row.
        form->TaskPlanner().DeliveryFinished(task, SentDeliveryStatus());
        // A later delivered mail clears the row back to the plain success text and shows no
        // message.
        EXPECT_EQ(row->text(RunStatusColumn), QStringLiteral("успешно"));
        EXPECT_EQ(row->toolTip(RunStatusColumn), QStringLiteral("успешно"));
        EXPECT_EQ(messages.count(), announced ? 1 : 0) << "a mail sent is not announced";
    }
}

TEST_F(MainFormTest, AtStartEachRowShowsItsTasksLastRecordedRun)
{
    // A task apart from the list with the same name as row 1; Finished uses only the name.
    TLaunchTask second;
    second.SetName(QStringLiteral("Вторая"));
    const RunRecord failed = [&second] {
        RunRecord run = Finished(second, TemplateMissing());
        // The history keeps milliseconds.
        run.queued = std::chrono::floor<std::chrono::seconds>(run.queued);
        run.started = run.queued + 1s;
        run.ended = run.queued + 4s;
        return run;
    }();
    {
        // The history is closed at the end of this block, before the window reads it.
        RunHistory history(folder.filePath(RunHistory::FileName()), TheSystemClock());
        ASSERT_TRUE(history.Open());
        // Record gets a copy, leaving failed as built for the comparison below.
        RunRecord recorded = failed;
        ASSERT_TRUE(history.Record(recorded));
    }
    auto form = Open();
    // At start the second row shows its recorded failure, and its run time is the recorded end in
    // local time.
    EXPECT_EQ(Row(*form, 1)->text(RunStatusColumn), QStringLiteral("ошибка, код 2"));
    EXPECT_EQ(Row(*form, 1)->text(2), DateTimeToStr(ToLocalDateTime(*failed.ended)))
        << "the run time agrees with the state";
    // The first task has no record: its state is blank and it shows the never-run text.
    EXPECT_EQ(Row(*form, 0)->text(RunStatusColumn), QString()) << "no run recorded";
    EXPECT_EQ(Row(*form, 0)->text(2), NeverRunText);
}

} // namespace
