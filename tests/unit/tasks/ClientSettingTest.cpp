// What a task takes of a client's values, with no item anywhere.

#include "LaunchTask.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientSetting, ATaskTakesPathsAndTheFirstParameterOfTheKeyWithoutANul)
{
    const TaskGlobals globals;
    const QChar nul(0);
    const struct {
        const char* what;
        ClientSetting setting;
        QString path, exportpath;
        QStringList values;
    } rows[] = {
        {"path",
         {ClientSetting::Path, {}, QStringLiteral("/r/a.fr3") + nul},
         QStringLiteral("/r/a.fr3"),
         QStringLiteral("/out/old.pdf"),
         {QStringLiteral("1"), QStringLiteral("2")}},
        {"export path",
         {ClientSetting::ExportPath, {}, QStringLiteral("C:\\out\\r.pdf")},
         QStringLiteral("/r/old.fr3"),
         QStringLiteral("C:\\out\\r.pdf"),
         {QStringLiteral("1"), QStringLiteral("2")}},
        {"parameter, case aside",
         {ClientSetting::Param, QStringLiteral("a"), QStringLiteral("w")},
         QStringLiteral("/r/old.fr3"),
         QStringLiteral("/out/old.pdf"),
         {QStringLiteral("w"), QStringLiteral("2")}},
        {"unknown parameter",
         {ClientSetting::Param, QStringLiteral("B"), QStringLiteral("w")},
         QStringLiteral("/r/old.fr3"),
         QStringLiteral("/out/old.pdf"),
         {QStringLiteral("1"), QStringLiteral("2")}},
    };
    for (const auto& row : rows) {
        TLaunchTask task;
        task.path = QStringLiteral("/r/old.fr3");
        task.exportpath = QStringLiteral("/out/old.pdf");
        task.AddParam(QStringLiteral("A"), QStringLiteral("1"));
        task.AddParam(QStringLiteral("a"), QStringLiteral("2"));
        task.TakeClientSetting(row.setting);
        EXPECT_EQ(task.path, row.path) << row.what;
        EXPECT_EQ(task.exportpath, row.exportpath) << row.what;
        EXPECT_EQ(task.ParamValues, row.values) << row.what;
    }
}

TEST(ClientSetting, ATaskTakesMailSettingsAndKeepsItsChoiceForAnUnknownOne)
{
    const TaskGlobals globals;
    TLaunchTask task;
    task.TakeClientSetting({ClientSetting::MailTo, {}, QStringLiteral("a@plant.example")});
    task.TakeClientSetting({ClientSetting::MailSubject, {}, QStringLiteral("S {task}")});
    task.TakeClientSetting({ClientSetting::MailBody, {}, QStringLiteral("B {outcome}")});
    task.TakeClientSetting({ClientSetting::MailOn, {}, QStringLiteral("Success")});
    task.TakeClientSetting({ClientSetting::MailOn, {}, QStringLiteral("never")});
    EXPECT_EQ(task.mail, (TaskMail{QStringLiteral("a@plant.example"), QStringLiteral("S {task}"),
                                   QStringLiteral("B {outcome}"), MailWhen::Success}));
}

TEST(TaskMail, IsWantedAfterTheRunsItNames)
{
    const struct {
        QString recipients;
        MailWhen when;
        bool afterSuccess, afterFailure;
    } rows[] = {
        {QStringLiteral("a@x.example"), MailWhen::Both, true, true},
        {QStringLiteral("a@x.example"), MailWhen::Success, true, false},
        {QStringLiteral("a@x.example"), MailWhen::Failure, false, true},
        {QStringLiteral("  "), MailWhen::Both, false, false},
    };
    for (const auto& row : rows) {
        const TaskMail mail{row.recipients, {}, {}, row.when};
        EXPECT_EQ(mail.Wanted(true), row.afterSuccess) << MailWhenName(row.when).toStdString();
        EXPECT_EQ(mail.Wanted(false), row.afterFailure) << MailWhenName(row.when).toStdString();
    }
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
