// The tags through which a task is published to OPC clients and commanded by them.

#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "Tag.h"
#include "TfrxResources.h"

#include <QStringBuilder>
#include <array>

namespace {

const QString ExecuteName = QStringLiteral("Execute");
const QString ExportPathName = QStringLiteral("ExportPath");
const QString PathName = QStringLiteral("Path");
const QString ParamsInfix = QStringLiteral(".Params.");

// The run status items, in the order of StatusValues.
struct StatusItem {
    const char* name;
    VarType type;
    const char* key;
    const char* description;
};
constexpr std::array<StatusItem, 6> StatusItems{{
    {"State", VarType::String, "qr0880", "Состояние задачи: idle, queued или running"},
    {"LastRun", VarType::DateTime, "qr0881", "Время окончания последнего запуска"},
    {"LastResult", VarType::Int32, "qr0882",
     "Результат последнего запуска: 0 успех, код возврата, -1 прерван по времени, -2 не запущен, "
     "-3 прерван остановом"},
    {"LastError", VarType::String, "qr0883", "Причина неудачи последнего запуска"},
    {"LastDuration", VarType::Double, "qr0884", "Длительность последнего запуска, с"},
    {"RunCount", VarType::UInt32, "qr0885", "Число запусков с момента старта программы"},
}};

std::array<TagValue, StatusItems.size()> StatusValues(const TaskRunStatus& status)
{
    return {RunStateName(status.state),
            status.lastRun ? ToUtcTicks(*status.lastRun) : UtcTicks{},
            std::int32_t{status.lastOutcome ? status.lastOutcome->LastResult() : 0},
            status.lastOutcome ? status.lastOutcome->StatusText() : QString(),
            status.lastDuration,
            status.runCount};
}

} // namespace

void TLaunchTask::Enlist(TTag* tag, TTagsList& own)
{
    own.Add(tag);
    if (!detached_ && TagsList)
        TagsList->Add(tag);
}

TSystemTag* TLaunchTask::NewTaskTag(const QString& shortName, const QString& description,
                                    std::uint16_t typeCode, const TagValue& initialValue,
                                    TTagsList& own, bool readOnly)
{
    auto* tag = new TSystemTag;
    tag->name = shortName;
    tag->desc = description;
    tag->SetType(typeCode);
    tag->ReadOnly = readOnly;
    tag->SetValue(initialValue);
    tag->LastValue = tag->Value;
    tag->Quality = TTag::QualityGood;
    tag->TimeStamp = ToUtcTicks(clock_.Now());
    if (!readOnly) {
        tag->CountWritesIn(&tagWrites_);
        tag->OnWritten = [this] {
            ClientWrote();
        };
    }
    Enlist(tag, own);
    return tag;
}

void TLaunchTask::CreateTaskTags()
{
    constexpr auto Boolean = static_cast<std::uint16_t>(VarType::Boolean);
    constexpr auto String = static_cast<std::uint16_t>(VarType::String);
    executeTag_ = NewTaskTag(
        ExecuteName,
        Localize(QStringLiteral("qr0664"), QStringLiteral("Команда на выполнение отчета")), Boolean,
        false, taskTags_);
    exportPathTag_ =
        NewTaskTag(ExportPathName,
                   Localize(QStringLiteral("qr0665"), QStringLiteral("Путь к файлу для экспорта")),
                   String, QString(), taskTags_);
    pathTag_ = NewTaskTag(
        PathName, Localize(QStringLiteral("qr0666"), QStringLiteral("Путь к файлу с отчетом")),
        String, QString(), taskTags_);
    // Clients name files only where the administrator allows (ClientFiles.h).
    exportPathTag_->fileUse = ClientFileUse::Export;
    pathTag_->fileUse = ClientFileUse::Template;
    CreateStatusTags();
}

void TLaunchTask::CreateStatusTags()
{
    const auto values = StatusValues(runStatus_);
    for (std::size_t i = 0; i < StatusItems.size(); ++i) {
        const StatusItem& item = StatusItems[i];
        NewTaskTag(QString::fromLatin1(item.name),
                   Localize(QString::fromLatin1(item.key), QString::fromUtf8(item.description)),
                   static_cast<std::uint16_t>(item.type), values[i], statusTags_, true);
    }
}

void TLaunchTask::NameStatusTags()
{
    for (int i = 0; i < statusTags_.Count(); ++i) {
        TTag* tag = statusTags_.Items(i);
        tag->SetItemId(name_ % QLatin1Char('.') % tag->name);
    }
}

void TLaunchTask::PublishRunStatus()
{
    const auto values = StatusValues(runStatus_);
    for (int i = 0; i < statusTags_.Count(); ++i) {
        TTag* tag = statusTags_.Items(i);
        tag->SetValue(values[static_cast<std::size_t>(i)]);
        if (!(tag->GetValue() == tag->LastValue))
            Publish(*tag);
    }
}

void TLaunchTask::SetTagNames()
{
    for (int i = 0; i < taskTags_.Count(); ++i) {
        TTag* tag = taskTags_.Items(i);
        tag->SetItemId(name_ % QLatin1Char('.') % tag->name);
    }
    NameStatusTags();
    for (int i = 0; i < paramTags_.Count(); ++i) {
        TTag* tag = paramTags_.Items(i);
        tag->SetItemId(name_ % ParamsInfix % tag->name);
    }
}

void TLaunchTask::AddParam(const QString& key, const QString& value)
{
    if (key.isEmpty())
        return;
    ParamKeys.append(key);
    ParamValues.append(value);
    auto* tag = new TSimpleTag;
    tag->SetType(static_cast<std::uint16_t>(VarType::String));
    tag->name = key;
    tag->SetValue(value);
    tag->LastValue = value;
    tag->Quality = TTag::QualityGood;
    tag->TimeStamp = ToUtcTicks(clock_.Now());
    tag->SetItemId(name_ % ParamsInfix % key);
    tag->CountWritesIn(&tagWrites_);
    tag->OnWritten = [this] {
        ClientWrote();
    };
    Enlist(tag, paramTags_);
}

void TLaunchTask::RemoveAllTags(TTagsList& tags)
{
    while (tags.Count() > 0) {
        TTag* tag = tags.Items(0);
        if (!detached_ && TagsList)
            TagsList->Remove(tag);
        tags.Remove(tag);
    }
}

void TLaunchTask::ClearParams()
{
    RemoveAllTags(paramTags_);
    ParamKeys.clear();
    ParamValues.clear();
}

void TLaunchTask::RemoveTags()
{
    RemoveAllTags(taskTags_);
    RemoveAllTags(statusTags_);
    executeTag_ = exportPathTag_ = pathTag_ = nullptr;
    ClearParams();
}

void TLaunchTask::SetPath(const QString& newPath)
{
    path = newPath;
    pathTag_->SetValue(newPath);
    pathTag_->LastValue = newPath;
}

void TLaunchTask::Publish(TTag& tag)
{
    const TagValue value = tag.GetValue();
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

void TLaunchTask::ClientWrote()
{
    if (owner_ && owner_->OnClientWrite)
        owner_->OnClientWrite(*this);
}

void TLaunchTask::ApplyTagWrites()
{
    // Only a write moves a value away from the one last published, so a pass
    // without one has no tag to look at; the tick visits every idle task.
    if (tagWrites_ != appliedTagWrites_) {
        appliedTagWrites_ = tagWrites_;
        TakeWrites();
    }
    // The editor and the configuration set exportpath itself; its item follows
    // and is published at the next pass.
    if (exportpath != exportPathInItem_) {
        exportPathInItem_ = exportpath;
        exportPathTag_->SetValue(exportpath);
    }
}

void TLaunchTask::TakeWrites()
{
    for (int i = 0; i < taskTags_.Count(); ++i) {
        TTag* tag = taskTags_.Items(i);
        const TagValue value = tag->GetValue();
        if (value == tag->LastValue)
            continue;
        if (tag == exportPathTag_)
            exportpath = StripTrailingNul(value.ToString());
        else if (tag == pathTag_)
            path = StripTrailingNul(value.ToString());
        Publish(*tag);
    }
    for (int i = 0; i < paramTags_.Count(); ++i) {
        TTag* tag = paramTags_.Items(i);
        const TagValue value = tag->GetValue();
        if (value == tag->LastValue)
            continue;
        if (!value.IsNull()) {
            for (int k = 0; k < ParamKeys.size(); ++k) {
                if (ParamKeys[k].compare(tag->name, Qt::CaseInsensitive) == 0) {
                    ParamValues[k] = StripTrailingNul(value.ToString());
                    break;
                }
            }
        }
        Publish(*tag);
    }
}
