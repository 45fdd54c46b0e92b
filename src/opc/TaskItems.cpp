#include "TaskItems.h"

#include "LaunchTask.h"
#include "Log.h"
#include "Planner.h"
#include "Tag.h"
#include "TfrxResources.h"

#include <QStringBuilder>
#include <array>
#include <utility>

namespace {

const QString ParamsInfix = QStringLiteral(".Params.");
std::uint64_t lastSequence = 0; // main thread only

// The run status items, in the order of StatusValues.
struct StatusItem {
    const char* name;
    OpcVarType type;
    const char* key;
    const char* description;
};
constexpr std::array<StatusItem, 7> StatusItems{{
    {"State", OpcVarType::String, "qr0880", "Состояние задачи: idle, queued или running"},
    {"LastRun", OpcVarType::DateTime, "qr0881", "Время окончания последнего запуска"},
    {"LastResult", OpcVarType::Int32, "qr0882",
     "Результат последнего запуска: 0 успех, код возврата, -1 прерван по времени, -2 не запущен, "
     "-3 прерван остановом"},
    {"LastError", OpcVarType::String, "qr0883", "Причина неудачи последнего запуска"},
    {"LastDuration", OpcVarType::Double, "qr0884", "Длительность последнего запуска, с"},
    {"RunCount", OpcVarType::UInt32, "qr0885", "Число запусков с момента старта программы"},
    {"LastFile", OpcVarType::String, "qr1196", "Файл отчёта, записанный последним"},
}};

std::array<OpcValue, StatusItems.size()> StatusValues(const TaskRunStatus& status)
{
    return {RunStateName(status.state),
            status.lastRun ? ToUtcTicks(*status.lastRun) : UtcTicks{},
            qint32{status.lastOutcome ? status.lastOutcome->LastResult() : 0},
            status.lastOutcome ? status.lastOutcome->StatusText() : QString(),
            status.lastDuration,
            status.runCount,
            status.lastFile};
}

// Where the kinds of items begin in TaskItems::Items().
constexpr int FirstStatus = 3;
constexpr int FirstParam = FirstStatus + static_cast<int>(StatusItems.size());

constexpr auto Boolean = static_cast<std::uint16_t>(OpcVarType::Boolean);
constexpr auto String = static_cast<std::uint16_t>(OpcVarType::String);

} // namespace

TaskItems::TaskItems(TLaunchTask& task, Planner& planner, TTagsList& published, const Clock& clock)
    : task_(task), planner_(planner), published_(published), clock_(clock), name_(task.Name()),
      paramKeys_(task.ParamKeys), sequence_(++lastSequence)
{
    execute_ =
        NewItem(QStringLiteral("Execute"),
                Localize(QStringLiteral("qr0664"), QStringLiteral("Команда на выполнение отчета")),
                Boolean, false);
    exportPath_ =
        NewItem(QStringLiteral("ExportPath"),
                Localize(QStringLiteral("qr0665"), QStringLiteral("Путь к файлу для экспорта")),
                String, false);
    path_ = NewItem(QStringLiteral("Path"),
                    Localize(QStringLiteral("qr0666"), QStringLiteral("Путь к файлу с отчетом")),
                    String, false);
    // Clients name files only where the administrator allows (ClientFiles.h).
    exportPath_->fileUse = ClientFileUse::Export;
    path_->fileUse = ClientFileUse::Template;
    for (const StatusItem& item : StatusItems)
        NewItem(QString::fromLatin1(item.name),
                Localize(QString::fromLatin1(item.key), QString::fromUtf8(item.description)),
                static_cast<std::uint16_t>(item.type), true);
    for (const QString& key : paramKeys_) {
        auto* tag = new TSimpleTag;
        tag->SetType(String);
        tag->name = key;
        Enter(tag, name_ % ParamsInfix % key);
    }

    // Shown as they are, published only when they change from here on.
    FollowSettings();
    FollowStatus();
    for (int i = 0; i < items_.Count(); ++i) {
        TTag* tag = items_.Items(i);
        tag->LastValue = tag->Value;
        tag->Quality = TTag::QualityGood;
        tag->TimeStamp = ToUtcTicks(clock_.Now());
    }
}

TaskItems::~TaskItems()
{
    // Last first, the cheapest order for the published list.
    for (int i = items_.Count() - 1; i >= 0; --i)
        published_.Remove(items_.Items(i));
}

TSystemTag* TaskItems::NewItem(const QString& leaf, const QString& description,
                               std::uint16_t typeCode, bool readOnly)
{
    auto* tag = new TSystemTag;
    tag->name = leaf;
    tag->desc = description;
    tag->SetType(typeCode);
    tag->ReadOnly = readOnly;
    Enter(tag, name_ % QLatin1Char('.') % leaf);
    return tag;
}

void TaskItems::Enter(TTag* tag, const QString& itemId)
{
    tag->SetItemId(itemId);
    if (!tag->IsReadOnly()) {
        tag->OnWritten = [this, tag] {
            ClientWroteSetting(*tag);
        };
    }
    items_.Add(tag);
    published_.Add(tag);
}

bool TaskItems::Fit(const TLaunchTask& task) const
{
    return &task == &task_ && task.Name() == name_ && task.ParamKeys == paramKeys_;
}

void TaskItems::FollowSettings()
{
    Show(*exportPath_, task_.exportpath);
    Show(*path_, task_.path);
    for (int i = 0; i < paramKeys_.size(); ++i)
        Show(*items_.Items(FirstParam + i), task_.ParamValues.value(i));
}

void TaskItems::FollowStatus()
{
    Show(*execute_, task_.RunCommanded());
    const auto values = StatusValues(task_.RunStatus());
    for (std::size_t i = 0; i < values.size(); ++i)
        Show(*items_.Items(FirstStatus + static_cast<int>(i)), values[i]);
}

void TaskItems::Show(TTag& tag, const OpcValue& value)
{
    tag.SetValue(value);
    if (!(tag.GetValue() == tag.LastValue))
        Publish(tag);
}

void TaskItems::Publish(TTag& tag)
{
    const OpcValue value = tag.GetValue();
    tag.LastValue = value;
    tag.TimeStamp = ToUtcTicks(clock_.Now());
    tag.Quality = TTag::QualityGood;
    if (!tag.OnDataChange)
        return;
    try {
        tag.OnDataChange(value, tag.Quality, static_cast<FileTime>(tag.TimeStamp.ticks));
    } catch (const std::exception&) {
        WriteLog(QStringLiteral("%1 - %2").arg(
            Localize(QStringLiteral("qr0678"), QStringLiteral("Сбой в процедуре OnDataChange")),
            tag.ItemId()));
    }
}

void TaskItems::ClientWroteSetting(TTag& tag)
{
    const OpcValue value = tag.GetValue();
    if (&tag == execute_) {
        // The command waits for the tick; the item shows it until then.
        planner_.CommandRun(task_, TagBoolean(value), std::exchange(tag.WrittenBy, QString()),
                            std::exchange(tag.WrittenByUser, QString()));
        if (!(value == tag.LastValue))
            Publish(tag);
        return;
    }
    tag.WrittenBy.clear();
    tag.WrittenByUser.clear();
    if (&tag == exportPath_) {
        planner_.WriteSetting(task_, {ClientSetting::ExportPath, {}, TagText(value)});
    } else if (&tag == path_) {
        planner_.WriteSetting(task_, {ClientSetting::Path, {}, TagText(value)});
    } else if (value.IsNull()) {
        // Nothing the task can take; clients see what was written.
        Publish(tag);
    } else {
        planner_.WriteSetting(task_, {ClientSetting::Param, tag.name, TagText(value)});
    }
}
