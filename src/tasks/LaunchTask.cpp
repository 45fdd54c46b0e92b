#include "LaunchTask.h"

#include "LaunchTasksList.h"
#include "Tag.h"
#include "TfrxResources.h"

TLaunchTask::TLaunchTask(bool detached, const Clock& clock) : detached_(detached), clock_(clock)
{
    name_ = TasksList ? TasksList->NewTaskName()
                      : QStringLiteral("%1 1").arg(
                            Localize(QStringLiteral("qr0652"), QStringLiteral("Задача")));
    CreateTaskTags();
    SetTagNames();
}

TLaunchTask::~TLaunchTask()
{
    RemoveTags();
}

void TLaunchTask::SetName(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    if (owner_)
        owner_->TaskRenamed();
}

void TLaunchTask::Assign(const TLaunchTask& source)
{
    if (&source == this)
        return;
    SetName(source.name_);
    path = source.path;
    interval = source.interval;
    period = source.period;
    day = source.day;
    month = source.month;
    year = source.year;
    hour = source.hour;
    minute = source.minute;
    second = source.second;
    waittime = source.waittime;
    print = source.print;
    printer = source.printer;
    export_ = source.export_;
    exporttype = source.exporttype;
    exportpath = source.exportpath;
    showreport = source.showreport;
    catchup = source.catchup;

    RemoveTags();
    CreateTaskTags();
    for (int i = 0; i < taskTags_.Count(); ++i) {
        TTag* tag = taskTags_.Items(i);
        tag->Assign(*source.taskTags_.Items(i));
        tag->SetItemId(name_ + QLatin1Char('.') + tag->name);
    }
    NameStatusTags();
    SetPath(path);
    for (int i = 0; i < source.ParamKeys.size(); ++i)
        AddParam(source.ParamKeys[i], source.ParamValues[i]);
}

QString StripTrailingNul(const QString& text)
{
    if (!text.isEmpty() && text.back() == QChar(0))
        return text.chopped(1);
    return text;
}
