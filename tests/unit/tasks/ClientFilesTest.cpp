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
        task->SetName(QStringLiteral("Задача %1").arg(tasks.Count() + 1)); // the list's own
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

TEST_F(ClientFilesTest, AnExportPathWithPlaceholdersIsJudgedByTheFolderBeforeThem)
{
    for (const char* folder : {"dated", "linked", "escaping"})
        ASSERT_TRUE(QDir().mkpath(At(folder)));
    // Links the placeholders could reach: within the allowed folders (one in
    // a loop), and out of them.
    ASSERT_TRUE(QFile::link(At("share"), At("linked/share")));
    ASSERT_TRUE(QFile::link(At("linked"), At("linked/again")));
    ASSERT_TRUE(QFile::link(At("plant"), At("escaping/plant")));
    WriteClientFolders(
        settings, ClientFileUse::Export,
        {At("share"), At("dated"), At("linked"), At("escaping"), At("program/out"), At("work")});
    const struct {
        QString path;
        bool allowed;
    } cases[] = {
        {At("share/{date:yyyy}/{date:MM}/a.pdf"), true},
        {At("share/{date-1d:yyyy-MM-dd}.pdf"), true},
        {At("share/day-{date:yyyy}/{task} {param:Day}.pdf"), true},
        {At("program/out/{date:yyyy}/a.pdf"), true},
        {At("linked/{date:yyyy}/a.pdf"), true},
        {QStringLiteral("{date:yyyy}/a.pdf"), true}, // in the working folder
        {At("share/{date:yyyy}/../../plant/a.pdf"), false},
        {At("share/{date:yyyy}/./a.pdf"), false},
        {At("share/..{param:Day}/a.pdf"), false}, // an empty Day would leave ".."
        {At("share/{param:Day}/.{param:Shop}./a.pdf"), false},
        {At("share/../plant/{date:yyyy}/a.pdf"), false},
        {At("linked/share/../../plant/{date}.pdf"), false},
        {At("plant/{date:yyyy}/a.pdf"), false},
        {At("share/missing/{date:yyyy}/a.pdf"), false},
        {At("escaping/{date:yyyy}/a.pdf"), false}, // a {task} "plant" would leave
        {At("share/{dat}/a.pdf"), false},
        {At("share/{date:yyyy}/a.pdf") + QChar(0) + u'x', false},
        {At("share/{{x}}.pdf"), true}, // only braces: the file "{x}.pdf"
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        EXPECT_EQ(MayUse(ClientFileUse::Export, test.path), test.allowed);
    }

    // A folder that holds the program folder or the settings store: a name
    // made later could be theirs.
    WriteClientFolders(settings, ClientFileUse::Export, {tree.path()});
    EXPECT_TRUE(MayUse(ClientFileUse::Export, At("share/{date}.pdf")));
    EXPECT_FALSE(MayUse(ClientFileUse::Export, At("{task}/taskvane.cr")));
    EXPECT_FALSE(MayUse(ClientFileUse::Export, At("program/{task}/x")));
    ASSERT_TRUE(QDir().mkpath(At("share/kept")));
    places.protectedFolders << At("share/kept");
    EXPECT_FALSE(MayUse(ClientFileUse::Export, At("share/{task}/x")));
    EXPECT_FALSE(MayUse(ClientFileUse::Export, At("linked/{task}/x"))) << "linked/share/kept";
    EXPECT_TRUE(MayUse(ClientFileUse::Export, At("dated/{task}.pdf")));
    ASSERT_TRUE(QDir().mkpath(At("dated/program")));
    places.programFolder = At("dated/program");
    EXPECT_FALSE(MayUse(ClientFileUse::Export, At("dated/{task}.pdf")));
}

TEST_F(ClientFilesTest, ByDefaultATasksDatedFoldersCountFromTheFolderBeforeThem)
{
    AddTask(At("plant/a.fr3"), At("dated/{date:yyyy}/{date:MM}/{task}.pdf"));
    AddTask(At("plant/{dat}/b.fr3"), At("share/{dat}/a.pdf")); // its runs never start
    EXPECT_EQ(ClientFolders(ClientFileUse::Export, settings, tasks, places.programFolder),
              QStringList({At("share"), At("dated"), At("program/out")}));
    EXPECT_EQ(ClientFolders(ClientFileUse::Template, settings, tasks, places.programFolder),
              QStringList(
                  {At("plant"), QStringLiteral("local"), At("plant/{dat}"), At("program/reports")}))
        << "a template's path has no placeholders";
}

} // namespace
