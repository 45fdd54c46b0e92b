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
