#include "FakeClock.h"
#include "LaunchTask.h"
#include "Log.h"
#include "QtPrinters.h"
#include "Tag.h"
#include "TaskGlobals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Published {
    QString itemId;
    TagValue value;
    std::uint16_t quality;
    FileTime time;
};

class TaskTags : public ::testing::Test {
protected:
    TaskTags()
    {
        // The published time stamps are UTC: fix the local zone they convert from.
        qputenv("TZ", "Europe/Moscow");
        tzset();
        clock.SetLocal({2026, 3, 1, 12, 0, 0, 0});
    }

    // Records every publication of the tag, as a subscribed client item would see it.
    void Subscribe(TTag* tag)
    {
        const QString itemId = tag->ItemId();
        tag->OnDataChange = [this, itemId](const TagValue& value, std::uint16_t quality,
                                           FileTime time) {
            published.push_back({itemId, value, quality, time});
        };
    }

    static QStringList ItemIds(const TLaunchTask& task)
    {
        QStringList ids;
        for (const TTagsList* tags : {&task.TaskTags(), &task.ParamTags()}) {
            for (int i = 0; i < tags->Count(); ++i)
                ids << tags->Items(i)->ItemId();
        }
        return ids;
    }

    TaskGlobals globals;
    FakeClock clock;
    std::vector<Published> published;
};

TEST_F(TaskTags, ATaskPublishesItsCommandPathAndParameterItems)
{
    TLaunchTask task(false, clock);
    task.SetName(QStringLiteral("Отчет"));
    task.SetTagNames();
    task.AddParam(QStringLiteral("Дата"), QStringLiteral("01.03.2026"));
    task.AddParam(QString(), QStringLiteral("ignored"));

    EXPECT_EQ(ItemIds(task),
              (QStringList{QStringLiteral("Отчет.Execute"), QStringLiteral("Отчет.ExportPath"),
                           QStringLiteral("Отчет.Path"), QStringLiteral("Отчет.Params.Дата")}));
    EXPECT_EQ(task.ParamKeys, QStringList{QStringLiteral("Дата")});
    for (const QString& id : ItemIds(task)) {
        const TTag* tag = TagsList->FindByItemId(id);
        ASSERT_NE(tag, nullptr) << id;
        EXPECT_EQ(tag->Quality, TTag::QualityGood);
        EXPECT_FALSE(tag->IsReadOnly());
    }
    EXPECT_EQ(task.ExecuteTag()->Type(), static_cast<std::uint16_t>(VarType::Boolean));
    EXPECT_EQ(task.PathTag()->desc, QStringLiteral("Путь к файлу с отчетом"));
    EXPECT_EQ(TagsList->FindByItemId(QStringLiteral("Отчет.Params.Дата"))->GetValue().ToString(),
              QStringLiteral("01.03.2026"));
    EXPECT_EQ(TagsList->Count(), 4 + task.StatusTags().Count());
}

TEST_F(TaskTags, ADetachedTaskNeverEntersTagsList)
{
    TLaunchTask listed(false, clock);
    listed.AddParam(QStringLiteral("k"), QStringLiteral("v"));
    const int listedCount = 4 + listed.StatusTags().Count();
    ASSERT_EQ(TagsList->Count(), listedCount);
    {
        TLaunchTask copy(true, clock);
        copy.Assign(listed);
        copy.AddParam(QStringLiteral("k2"), QStringLiteral("v2"));
        EXPECT_EQ(copy.TaskTags().Count(), 3);
        EXPECT_EQ(copy.ParamTags().Count(), 2);
        EXPECT_EQ(copy.StatusTags().Count(), 6);
        EXPECT_EQ(TagsList->Count(), listedCount);
    }
    EXPECT_EQ(TagsList->Count(), listedCount) << "closing the copy removes nothing";
}

TEST_F(TaskTags, ClientWritesReachTheTaskAtTheNextTickAndArePublished)
{
    TLaunchTask task(false, clock);
    task.AddParam(QStringLiteral("A"), QStringLiteral("1"));
    task.AddParam(QStringLiteral("a"), QStringLiteral("2"));
    for (const QString& id : ItemIds(task))
        Subscribe(TagsList->FindByItemId(id));

    task.PathTag()->SetValue(QStringLiteral("/reports/daily.fr3") + QChar(0));
    task.ExportPathTag()->SetValue(QStringLiteral("C:\\out\\r.pdf"));
    task.ParamTags().Items(1)->SetValue(QStringLiteral("written"));
    clock.SetLocal({2026, 3, 1, 12, 0, 5, 0});
    task.ApplyTagWrites();

    EXPECT_EQ(task.path, QStringLiteral("/reports/daily.fr3"));
    EXPECT_EQ(task.exportpath, QStringLiteral("C:\\out\\r.pdf"));
    EXPECT_EQ(task.ParamValues, (QStringList{QStringLiteral("written"), QStringLiteral("2")}))
        << "the first key equal without regard to case takes the value";
    ASSERT_EQ(published.size(), 3u);
    EXPECT_TRUE(published[0].itemId.endsWith(QStringLiteral(".ExportPath")));
    EXPECT_EQ(published[0].value.ToString(), QStringLiteral("C:\\out\\r.pdf"));
    EXPECT_EQ(published[0].quality, TTag::QualityGood);
    // 12:00:05 Moscow time (UTC+3) as a UTC file time.
    EXPECT_EQ(published[0].time, 134168292050000000ULL);
    EXPECT_TRUE(published[1].itemId.endsWith(QStringLiteral(".Path")));
    EXPECT_TRUE(published[2].itemId.endsWith(QStringLiteral(".Params.a")));

    published.clear();
    task.ApplyTagWrites();
    EXPECT_TRUE(published.empty()) << "nothing changed since the last tick";
}

TEST_F(TaskTags, TimeStampsInTheRepeatedAutumnHourAreTheInstantsOfTheirPublication)
{
    using namespace std::chrono;
    // The clocks went back an hour: local 02:30 came twice, an hour apart.
    const struct {
        const char* zone;
        sys_seconds first; // 02:30 in summer time
    } cases[] = {
        {"Europe/Moscow", sys_days{year{2010} / October / 30} + 22h + 30min},
        {"Europe/Berlin", sys_days{year{2026} / October / 25} + 0h + 30min},
    };
    for (const auto& c : cases) {
        qputenv("TZ", c.zone);
        tzset();
        for (const auto instant : {c.first, c.first + 1h}) {
            clock.Set(instant);
            TLaunchTask task(false, clock);
            Subscribe(task.ExportPathTag());
            task.ExportPathTag()->SetValue(QStringLiteral("/out/night.pdf"));
            task.ApplyTagWrites();
            ASSERT_EQ(published.size(), 1u) << c.zone;
            EXPECT_EQ(published[0].time, static_cast<FileTime>(ToUtcTicks(instant).ticks))
                << c.zone << (instant == c.first ? " summer" : " winter") << " time";
            published.clear();
        }
    }
    qputenv("TZ", "Europe/Moscow");
    tzset();
}

TEST_F(TaskTags, AnExportPathChangedElsewhereIsPublishedAtTheNextTick)
{
    TLaunchTask task(false, clock);
    Subscribe(task.ExportPathTag());
    task.exportpath = QStringLiteral("/out/changed.pdf");
    task.ApplyTagWrites();
    EXPECT_TRUE(published.empty());
    task.ApplyTagWrites();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].value.ToString(), QStringLiteral("/out/changed.pdf"));
}

TEST_F(TaskTags, ANullWriteIsPublishedButNotApplied)
{
    TLaunchTask task(false, clock);
    task.AddParam(QStringLiteral("Key"), QStringLiteral("kept"));
    Subscribe(task.ParamTags().Items(0));
    task.ParamTags().Items(0)->SetValue(TagValue::Null());
    task.ApplyTagWrites();
    EXPECT_EQ(task.ParamValues, QStringList{QStringLiteral("kept")});
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].value.IsNull());
}

TEST_F(TaskTags, ExecuteIsPublishedTrueWhenQueuedAndFalseAtTheTickAfter)
{
    TLaunchTask task(false, clock);
    task.interval = IntervalNone;
    Subscribe(task.ExecuteTag());
    task.ExecuteTag()->SetValue(true);
    ASSERT_TRUE(task.IsDue());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].value.ToBoolean());
    ASSERT_FALSE(task.IsDue());
    ASSERT_EQ(published.size(), 2u);
    EXPECT_FALSE(published[1].value.ToBoolean());
}

TEST_F(TaskTags, AFailingSubscriberIsLoggedAndTheOtherTagsGoOn)
{
    QTemporaryDir home;
    qputenv("TASKVANE_HOME", home.path().toLocal8Bit());
    StartLog();
    {
        TLaunchTask task(false, clock);
        task.SetName(QStringLiteral("Сбойная"));
        task.SetTagNames();
        task.ExportPathTag()->OnDataChange = [](const TagValue&, std::uint16_t, FileTime) {
            throw std::runtime_error("client gone");
        };
        Subscribe(task.PathTag());
        task.ExportPathTag()->SetValue(QStringLiteral("x"));
        task.PathTag()->SetValue(QStringLiteral("y"));
        task.ApplyTagWrites();
        EXPECT_EQ(task.exportpath, QStringLiteral("x"));
        EXPECT_TRUE(task.ExportPathTag()->LastValue == TagValue(QStringLiteral("x")));
        ASSERT_EQ(published.size(), 1u);
        EXPECT_TRUE(published[0].itemId.endsWith(QStringLiteral(".Path")));
    }
    StopLog();
    qunsetenv("TASKVANE_HOME");

    const QStringList logs = QDir(home.filePath(QStringLiteral("logs"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(QDir(home.filePath(QStringLiteral("logs"))).filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(QStringLiteral(" - Сбой в процедуре OnDataChange - Сбойная.ExportPath\n")));
}

TEST_F(TaskTags, AssignCopiesTheTaskWithFreshTagsUnderTheNewName)
{
    TLaunchTask source(false, clock);
    source.SetName(QStringLiteral("Источник"));
    source.SetTagNames();
    source.SetPath(QStringLiteral("/reports/a.fr3"));
    source.exportpath = QStringLiteral("/out/a.pdf");
    source.period = 4;
    source.AddParam(QStringLiteral("P"), QStringLiteral("1"));

    TLaunchTask target(false, clock);
    target.SetName(QStringLiteral("Цель"));
    target.SetTagNames();
    target.busy = true;
    target.lastrun = 45000.5;
    target.showonce = true;
    const std::int32_t oldHandle = target.PathTag()->Handle();
    target.Assign(source);

    EXPECT_EQ(target.Name(), QStringLiteral("Источник"));
    EXPECT_EQ(target.period, 4);
    EXPECT_EQ(target.ParamKeys, QStringList{QStringLiteral("P")});
    EXPECT_TRUE(target.busy);
    EXPECT_EQ(target.lastrun, 45000.5);
    EXPECT_TRUE(target.showonce);
    EXPECT_FALSE(target.Detached());
    EXPECT_GT(target.PathTag()->Handle(), oldHandle);
    EXPECT_EQ(target.PathTag()->GetValue().ToString(), QStringLiteral("/reports/a.fr3"));
    EXPECT_TRUE(target.PathTag()->LastValue == TagValue(QStringLiteral("/reports/a.fr3")));
    EXPECT_EQ(target.ExportPathTag()->GetValue().ToString(), QString());
    EXPECT_EQ(ItemIds(target), ItemIds(source));
    EXPECT_EQ(TagsList->FindByItemId(QStringLiteral("Цель.Path")), nullptr);
    // Both tasks share item ids now: look-ups reach the one nearer the front.
    EXPECT_EQ(TagsList->FindByItemId(QStringLiteral("Источник.Path")), source.PathTag());
    EXPECT_EQ(TagsList->Count(), 2 * (4 + 6));
}

TEST_F(TaskTags, RemovingATaskTakesItsTagsOutOfTagsList)
{
    auto task = std::make_unique<TLaunchTask>(false, clock);
    task->AddParam(QStringLiteral("k"), QStringLiteral("v"));
    TLaunchTask other(false, clock);
    EXPECT_EQ(TagsList->Count(), 7 + 2 * 6);
    task.reset();
    EXPECT_EQ(TagsList->Count(), 3 + 6);
    EXPECT_EQ(TagsList->Items(0), other.ExecuteTag());
}

TEST(StripTrailingNul, RemovesOneNulAtTheEnd)
{
    const QChar nul(0);
    EXPECT_EQ(StripTrailingNul(QStringLiteral("ab") + nul), QStringLiteral("ab"));
    EXPECT_EQ(StripTrailingNul(QStringLiteral("ab") + nul + nul), QStringLiteral("ab") + nul);
    EXPECT_EQ(StripTrailingNul(QString(nul) + QStringLiteral("ab")),
              QString(nul) + QStringLiteral("ab"));
    EXPECT_EQ(StripTrailingNul(QString()), QString());
}

} // namespace
