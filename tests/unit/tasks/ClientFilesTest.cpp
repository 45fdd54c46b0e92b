#include "ClientFiles.h"

#include "ClientFolderSettings.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tasks whose files are in folders of a temporary tree; "@" stands for its root.
class ClientFilesTest : public ::testing::Test {
protected:
    ClientFilesTest()
    {
        for (const char* folder :
             {"plant", "share", "work/local", "program/reports", "program/out"})
            EXPECT_TRUE(QDir().mkpath(At(folder)));
        for (const char* file : {"plant/a.fr3", "work/local/b.fr3", "program/reports/r.fr3"})
            QFile(At(file)).open(QIODevice::WriteOnly);
        AddTask(At("plant/a.fr3"), At("share/a.pdf"));
        AddTask(QStringLiteral("local/b.fr3"), QString()); // relative to the working folder
    }

    QString At(const char* relative) const { return tree.filePath(QLatin1String(relative)); }
    void AddTask(const QString& path, const QString& exportPath)
    {
        auto* task = new TLaunchTask();
        task->path = path;
        task->exportpath = exportPath;
        tasks.Add(task);
    }
    bool MayUse(ClientFileUse use, const QString& path) const
    {
        return ClientMayUse(use, path, settings, tasks, places);
    }

    QTemporaryDir tree;
    FileSettingsStore settings{tree.filePath(QStringLiteral("registry"))};
    TLaunchTasksList tasks{true};
    ProgramPlaces places{At("program"), {tree.filePath(QStringLiteral("registry"))}, At("work")};
};

TEST_F(ClientFilesTest, ByDefaultTheFoldersTheTasksUseAndTheProgramFolders)
{
    EXPECT_EQ(ClientFolders(ClientFileUse::Template, settings, tasks, places.programFolder),
              QStringList({At("plant"), QStringLiteral("local"), At("program/reports")}));
    EXPECT_EQ(ClientFolders(ClientFileUse::Export, settings, tasks, places.programFolder),
              QStringList({At("share"), At("program/out")}));

    const struct {
        ClientFileUse use;
        QString path;
        bool allowed;
    } cases[] = {
        {ClientFileUse::Template, At("plant/a.fr3"), true},
        {ClientFileUse::Template, At("work/local/b.fr3"), true},
        {ClientFileUse::Template, QStringLiteral("local/b.fr3"), true},
        {ClientFileUse::Template, At("program/reports/r.fr3"), true},
        {ClientFileUse::Template, At("plant/a.fr3") + QChar(0) + u'x', false},
        {ClientFileUse::Template, At("plant/a.fr3") + QChar(0), true}, // as the task takes it
        {ClientFileUse::Export, At("share/new.pdf"), true},
        {ClientFileUse::Export, At("program/out/new.pdf"), true},
        {ClientFileUse::Export, At("plant/new.pdf"), false},
        {ClientFileUse::Export, QString(), true},
        {ClientFileUse::Template, QString(), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        EXPECT_EQ(MayUse(test.use, test.path), test.allowed);
    }
}

TEST_F(ClientFilesTest, TheAdministratorsListReplacesTheDefault)
{
    WriteClientFolders(settings, ClientFileUse::Template, {At("share")});
    EXPECT_FALSE(MayUse(ClientFileUse::Template, At("plant/a.fr3")));
    EXPECT_TRUE(MayUse(ClientFileUse::Export, At("share/new.pdf")))
        << "the other keeps its default";

    WriteClientFolders(settings, ClientFileUse::Export, {});
    EXPECT_FALSE(MayUse(ClientFileUse::Export, At("share/new.pdf"))) << "an empty list allows none";
    EXPECT_TRUE(MayUse(ClientFileUse::Export, QString()));

    EXPECT_TRUE(ResetClientFolders(settings, ClientFileUse::Template));
    EXPECT_FALSE(ResetClientFolders(settings, ClientFileUse::Template));
    EXPECT_TRUE(MayUse(ClientFileUse::Template, At("plant/a.fr3")));
    EXPECT_THROW(WriteClientFolders(settings, ClientFileUse::Template, {QStringLiteral("rel")}),
                 std::invalid_argument);
}

} // namespace
