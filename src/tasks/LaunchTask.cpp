#include "LaunchTask.h"

#include "LaunchTasksList.h"
#include "TfrxResources.h"

TLaunchTask::TLaunchTask(const Clock& clock) : clock_(clock)
{
    name_ = TasksList ? TasksList->NewTaskName()
                      : QStringLiteral("%1 1").arg(
                            Localize(QStringLiteral("qr0652"), QStringLiteral("Задача")));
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
    keepfiles = source.keepfiles;
    ParamKeys = source.ParamKeys;
    ParamValues = source.ParamValues;
}

void TLaunchTask::AddParam(const QString& key, const QString& value)
{
    if (key.isEmpty())
        return;
    ParamKeys.append(key);
    ParamValues.append(value);
}

void TLaunchTask::ClearParams()
{
    ParamKeys.clear();
    ParamValues.clear();
}

void TLaunchTask::TakeClientSetting(const ClientSetting& setting)
{
    const QString value = StripTrailingNul(setting.value);
    switch (setting.kind) {
    case ClientSetting::Path:
        path = value;
        return;
    case ClientSetting::ExportPath:
        exportpath = value;
        return;
    case ClientSetting::Param:
        for (int k = 0; k < ParamKeys.size(); ++k) {
            if (ParamKeys[k].compare(setting.param, Qt::CaseInsensitive) == 0) {
                ParamValues[k] = value;
                return;
            }
        }
        return;
    }
}

void TLaunchTask::SetRunCommand(bool run, const QString& client, const QString& user)
{
    if (run)
        runCommand_ = std::pair(client, user);
    else
        runCommand_.reset();
}

QString StripTrailingNul(const QString& text)
{
    if (!text.isEmpty() && text.back() == QChar(0))
        return text.chopped(1);
    return text;
}
