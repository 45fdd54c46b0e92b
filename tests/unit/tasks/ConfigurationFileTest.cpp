#include "ConfigurationXml.h"
#include "Crypter.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every attribute of a task, for documents built by hand.
QByteArray Report(const QByteArray& extra, const QByteArray& children = {})
{
    QByteArray attributes = " path=\"/r/a.fr3\" interval=\"2\" period=\"1\" day=\"1\" month=\"1\""
                            " year=\"2014\" hour=\"8\" minute=\"0\" second=\"0\" waittime=\"60\""
                            " print=\"False\" printer=\"\" export=\"False\" exporttype=\"0\""
                            " exportpath=\"\"";
    // An attribute given in extra replaces the default one: drop name="..." duplicates.
    for (const QByteArray& given : extra.split(' ')) {
        const QByteArray name = given.left(given.indexOf('=') + 1);
        if (name.isEmpty())
            continue;
        const qsizetype at = attributes.indexOf(' ' + name);
        if (at >= 0)
            attributes.remove(at,
                              attributes.indexOf('"', attributes.indexOf('"', at) + 1) - at + 1);
    }
    return "<report " + extra + attributes +
           (children.isEmpty() ? "/>" : ">" + children + "</report>");
}

class ConfigurationFile : public ::testing::Test {
protected:
    void Store(const QByteArray& document) { SaveCryptedXml(document, file, DefaultCipherKey()); }
    static QByteArray Document(const QByteArray& reports)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + reports + "\n</root>";
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < TasksList->Count(); ++i)
            names << TasksList->Items(i)->Name();
        return names;
    }

    TaskGlobals globals;
    QTemporaryDir dir;
    FileSettingsStore settings{dir.filePath(QStringLiteral("registry"))};
    QString file = dir.filePath(QStringLiteral("taskvane.cr"));
};

TEST_F(ConfigurationFile, ReadsWhatItCanAndLogsTheRest)
{
    struct Row {
        const char* what;
        QByteArray reports;
        QStringList names;
        QStringList logged; // texts the log must contain
    };
    const Row rows[] = {
        {"no tasks", "", {}, {}},
        {"a full task", Report("name=\"Сводка\""), {QStringLiteral("Сводка")}, {}},
        {"missing path",
         Report("name=\"A\"").replace(" path=\"/r/a.fr3\"", "") + Report("name=\"B\""),
         {QStringLiteral("B")},
         {QStringLiteral("Task \"A\": the attribute \"path\" is missing")}},
        {"interval 0 drops silently",
         Report("name=\"A\" interval=\"0\"") + Report("name=\"B\""),
         {QStringLiteral("B")},
         {}},
        {"interval 256 leaves 0 in eight bits", Report("name=\"A\" interval=\"256\""), {}, {}},
        {"a word instead of a number",
         Report("name=\"A\" period=\"every\""),
         {},
         {QStringLiteral(
             "Task \"A\": the attribute \"period\" holds \"every\", not a decimal integer")}},
        {"an empty number",
         Report("name=\"A\" day=\"\""),
         {},
         {QStringLiteral("Task \"A\": the attribute \"day\" holds \"\", not a decimal integer")}},
        {"a negative wait",
         Report("name=\"A\" waittime=\"-1\"") + Report("name=\"B\""),
         {QStringLiteral("B")},
         {QStringLiteral("Task \"A\": the attribute \"waittime\" holds -1, a negative wait")}},
        {"a wait that is negative in 32 bits",
         Report("name=\"A\" waittime=\"4294967295\""),
         {},
         {QStringLiteral("Task \"A\": the attribute \"waittime\" holds -1, a negative wait")}},
        {"two nameless tasks",
         Report("") + Report(""),
         {QStringLiteral("Задача 1"), QStringLiteral("Задача 2")},
         {}},
        {"duplicate names",
         Report("name=\"X\"") + Report("name=\"X\""),
         {QStringLiteral("X"), QStringLiteral("X")},
         {}},
    };
    for (const Row& row : rows) {
        LogCapture log;
        Store(Document(row.reports));
        TasksList->LoadFromFile(file, settings);
        EXPECT_EQ(Names(), row.names) << row.what;
        const QStringList lines = log.Lines();
        ASSERT_FALSE(lines.isEmpty()) << row.what;
        EXPECT_EQ(lines.first(), QStringLiteral("Чтение списка задач из файла: ") + file)
            << row.what;
        for (const QString& expected : row.logged)
            EXPECT_TRUE(lines.contains(expected))
                << row.what << ": " << lines.join(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 1 + row.logged.size())
            << row.what << ": " << lines.join(QLatin1Char('\n'));
    }
}

TEST_F(ConfigurationFile, BooleansAndParametersReadTolerantly)
{
    LogCapture log;
    Store(Document(Report("name=\"A\" print=\"true\" export=\"7\"",
                          "<param key=\"k1\" value=\"v1\"/><param key=\"k2\"/>"
                          "<anything value=\"v3\" key=\"k3\"/><param value=\"v4\" key=\"\"/>") +
                   Report("name=\"B\" showreport=\"maybe\"") +
                   Report("name=\"C\" showreport=\"TRUE\"") + Report("name=\"D\" print=\"yes\"")));
    const ConfigurationLoadReport report = TasksList->LoadFromFile(file, settings);
    ASSERT_EQ(Names(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    const TLaunchTask* a = TasksList->Items(0);
    EXPECT_TRUE(a->print);
    EXPECT_TRUE(a->export_);
    EXPECT_FALSE(a->showreport);
    EXPECT_EQ(a->ParamKeys, (QStringList{QStringLiteral("k1"), QStringLiteral("k3")}));
    EXPECT_EQ(a->ParamValues, (QStringList{QStringLiteral("v1"), QStringLiteral("v3")}));
    EXPECT_FALSE(TasksList->Items(1)->showreport);
    EXPECT_TRUE(TasksList->Items(2)->showreport);
    EXPECT_TRUE(log.Lines().contains(
        QStringLiteral("Task \"A\": a parameter lacks the attribute \"value\"")));

    ASSERT_TRUE(report.fileRead);
    ASSERT_EQ(report.tasks.size(), 4u);
    EXPECT_EQ(report.tasks[0].parameters, 2);
    EXPECT_EQ(report.tasks[0].skippedParameters, 1);
    EXPECT_FALSE(report.tasks[3].loaded);
    EXPECT_EQ(report.tasks[3].reason,
              QStringLiteral("Task \"D\": the attribute \"print\" holds \"yes\", not a Boolean"));
}

TEST_F(ConfigurationFile, CatchUpIsWrittenOnlyWhenSetAndReadTolerantly)
{
    TLaunchTask marked;
    marked.SetName(QStringLiteral("A"));
    marked.catchup = true;
    TLaunchTask plain;
    plain.SetName(QStringLiteral("B"));
    const QByteArray plainOnly = BuildConfigurationXml({&plain});
    EXPECT_FALSE(plainOnly.contains("catchup"))
        << "a file without it stays as older versions wrote it";
    const QByteArray both = BuildConfigurationXml({&marked, &plain});
    EXPECT_EQ(both.count("catchup=\"True\""), 1);

    Store(both);
    TasksList->LoadFromFile(file, settings);
    ASSERT_EQ(Names(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(TasksList->Items(0)->catchup);
    EXPECT_FALSE(TasksList->Items(1)->catchup);
    // Saved again, the file is what it was.
    TasksList->SaveToFile(file, settings);
    std::vector<const TLaunchTask*> read{TasksList->Items(0), TasksList->Items(1)};
    EXPECT_EQ(BuildConfigurationXml(read), both);

    Store(Document(Report("name=\"C\" catchup=\"maybe\"") + Report("name=\"D\" catchup=\"1\"")));
    TasksList->LoadFromFile(file, settings);
    ASSERT_EQ(Names(), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_FALSE(TasksList->Items(0)->catchup);
    EXPECT_TRUE(TasksList->Items(1)->catchup);
}

TEST_F(ConfigurationFile, KeptFilesAreWrittenOnlyWhenSetAndReadTolerantly)
{
    TLaunchTask kept;
    kept.SetName(QStringLiteral("A"));
    kept.keepfiles = 31;
    TLaunchTask plain;
    plain.SetName(QStringLiteral("B"));
    EXPECT_FALSE(BuildConfigurationXml({&plain}).contains("keepfiles"));
    const QByteArray both = BuildConfigurationXml({&kept, &plain});
    EXPECT_EQ(both.count("keepfiles=\"31\""), 1);
    Store(both);
    TasksList->LoadFromFile(file, settings);
    ASSERT_EQ(Names(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(TasksList->Items(0)->keepfiles, 31);
    EXPECT_EQ(TasksList->Items(1)->keepfiles, 0);

    // What is no positive count deletes nothing.
    Store(
        Document(Report("name=\"C\" keepfiles=\"many\"") + Report("name=\"D\" keepfiles=\"-3\"")));
    TasksList->LoadFromFile(file, settings);
    ASSERT_EQ(Names(), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(TasksList->Items(0)->keepfiles, 0);
    EXPECT_EQ(TasksList->Items(1)->keepfiles, 0);
}

TEST_F(ConfigurationFile, AnUnreadableFileLeavesAnEmptyList)
{
    struct Row {
        const char* what;
        std::function<void()> prepare;
        QString logged;
    };
    const Row rows[] = {
        {"missing", [&] { QFile::remove(file); }, QStringLiteral("Файл %1 не найден").arg(file)},
        {"damaged",
         [&] {
             Store(Document(Report("name=\"A\"")));
             QFile f(file);
             f.open(QIODevice::ReadWrite);
             f.seek(20);
             f.write("!");
         },
         QStringLiteral("Файл конфигурации поврежден или зашифрован другим ключом: ") + file},
        {"fifteen bytes",
         [&] {
             QFile f(file);
             f.open(QIODevice::WriteOnly);
             f.write("123456789012345");
         },
         QStringLiteral("Файл конфигурации поврежден или зашифрован другим ключом: ") + file},
        {"not XML", [&] { Store("<root><report"); }, QString()},
        {"another root", [&] { Store("<?xml version=\"1.0\"?><tasks/>"); },
         QStringLiteral("The configuration has no root element")},
        {"a key setting that differs from the writer's",
         [&] {
             Store(Document(Report("name=\"A\"")));
             settings.WriteString(CipherKeySettingsKey, CipherKeyValueName,
                                  QString(QStringLiteral("ab")).repeated(64));
         },
         QStringLiteral("Файл конфигурации поврежден или зашифрован другим ключом: ") + file},
        {"a malformed key setting",
         [&] {
             Store(Document(Report("name=\"A\"")));
             settings.WriteString(CipherKeySettingsKey, CipherKeyValueName,
                                  QStringLiteral("secret"));
         },
         QStringLiteral("The setting \\Software\\Taskvane\\Configuration\\CipherKey is not 128 "
                        "hexadecimal digits")},
    };
    for (const Row& row : rows) {
        settings.DeleteValue(CipherKeySettingsKey, CipherKeyValueName);
        TasksList->Add(new TLaunchTask);
        row.prepare();
        LogCapture log;
        const ConfigurationLoadReport report = TasksList->LoadFromFile(file, settings);
        EXPECT_EQ(TasksList->Count(), 0) << row.what;
        EXPECT_FALSE(report.fileRead) << row.what;
        const QStringList lines = log.Lines();
        ASSERT_EQ(lines.size(), 2) << row.what << ": " << lines.join(QLatin1Char('\n'));
        if (!row.logged.isEmpty()) {
            EXPECT_EQ(lines[1], row.logged) << row.what;
        }
        EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("secret")))
            << "the key is never logged";
    }
}

TEST_F(ConfigurationFile, SavingAndReadingBackKeepsEverything)
{
    const QString awkward = QStringLiteral("Цех №5 \"A&B\" <x> ☺ 𝄞 \t tab\nnew line €");
    auto* first = new TLaunchTask;
    first->SetName(QStringLiteral("Отчёт ") + awkward);
    first->path = QStringLiteral("/reports/сводка.fr3");
    first->interval = IntervalMonthly;
    first->period = 3;
    first->day = 15;
    first->month = 2;
    first->year = 2025;
    first->hour = 23;
    first->minute = 59;
    first->second = 58;
    first->waittime = 7200;
    first->print = true;
    first->printer = QStringLiteral("HP LaserJet (этаж 2)");
    first->export_ = true;
    first->exporttype = ExportHtml;
    first->exportpath = QStringLiteral("/out/a&b.html");
    first->showreport = true;
    first->AddParam(QStringLiteral("Дата"), awkward);
    first->AddParam(QStringLiteral("Пусто"), QString());
    first->busy = true;
    first->lastrun = 45000.0;
    TasksList->Add(first);
    auto* second = new TLaunchTask;
    second->interval = IntervalNone; // written, but dropped when read back
    TasksList->Add(second);
    TasksList->Add(new TLaunchTask);

    TasksList->SaveToFile(file, settings);
    TasksList->LoadFromFile(file, settings);

    ASSERT_EQ(TasksList->Count(), 2);
    const TLaunchTask* read = TasksList->Items(0);
    EXPECT_EQ(read->Name(), QStringLiteral("Отчёт ") + awkward);
    EXPECT_EQ(read->path, QStringLiteral("/reports/сводка.fr3"));
    EXPECT_EQ(read->interval, IntervalMonthly);
    EXPECT_EQ(read->period, 3);
    EXPECT_EQ(read->day, 15);
    EXPECT_EQ(read->month, 2);
    EXPECT_EQ(read->year, 2025);
    EXPECT_EQ(read->hour, 23);
    EXPECT_EQ(read->minute, 59);
    EXPECT_EQ(read->second, 58);
    EXPECT_EQ(read->waittime, 7200);
    EXPECT_TRUE(read->print);
    EXPECT_EQ(read->printer, QStringLiteral("HP LaserJet (этаж 2)"));
    EXPECT_TRUE(read->export_);
    EXPECT_EQ(read->exporttype, ExportHtml);
    EXPECT_EQ(read->exportpath, QStringLiteral("/out/a&b.html"));
    EXPECT_TRUE(read->showreport);
    EXPECT_EQ(read->ParamKeys, (QStringList{QStringLiteral("Дата"), QStringLiteral("Пусто")}));
    EXPECT_EQ(read->ParamValues, (QStringList{awkward, QString()}));
    EXPECT_FALSE(read->busy);
    EXPECT_EQ(read->lastrun, 0.0);
    EXPECT_EQ(TasksList->Items(1)->Name(), QStringLiteral("Задача 2"));
}

TEST_F(ConfigurationFile, TheDocumentIsWindows1251WithReferencesForTheRest)
{
    TLaunchTask task;
    task.SetName(QStringLiteral("Ж☺"));
    const QByteArray xml = BuildConfigurationXml({&task});
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    EXPECT_TRUE(xml.contains(
        "<report name=\"\xC6&#9786;\" path=\"\" interval=\"1\" period=\"1\" day=\"1\" month=\"1\""
        " year=\"2014\" hour=\"0\" minute=\"0\" second=\"0\" waittime=\"60\" print=\"False\""
        " printer=\"\" export=\"False\" exporttype=\"0\" exportpath=\"\" showreport=\"False\"/>"))
        << xml.toStdString();
}

TEST_F(ConfigurationFile, AFailedSaveKeepsTheOldFileByteForByte)
{
    TasksList->Add(new TLaunchTask);
    TasksList->SaveToFile(file, settings);
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();

    auto* broken = new TLaunchTask;
    broken->AddParam(QStringLiteral("bell"), QStringLiteral("ding") + QChar(7));
    TasksList->Add(broken);
    try {
        TasksList->SaveToFile(file, settings);
        FAIL() << "saved a control character";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("U+0007")))
            << error.what();
    }
    settings.WriteString(CipherKeySettingsKey, CipherKeyValueName, QStringLiteral("bad"));
    broken->ClearParams();
    EXPECT_THROW(TasksList->SaveToFile(file, settings), std::runtime_error);

    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
}

QByteArray Contents(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ConfigurationFile, EverySaveKeepsTheFileItReplacesAsTheBackup)
{
    const QString backup = ConfigurationBackupName(file);
    EXPECT_EQ(backup, dir.filePath(QStringLiteral("taskvane.cr.bak")));
    TasksList->Add(new TLaunchTask);
    TasksList->SaveToFile(file, settings);
    EXPECT_FALSE(QFile::exists(backup)) << "nothing to keep before the first save";
    const QByteArray first = Contents(file);
    const QFileDevice::Permissions readable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, readable));

    TasksList->Add(new TLaunchTask);
    TasksList->SaveToFile(file, settings);
    EXPECT_EQ(Contents(backup), first);
    EXPECT_EQ(QFile::permissions(backup) & ~QFileDevice::Permissions(0x0F00), readable)
        << "the backup is as readable as the file was";
    const QByteArray second = Contents(file);
    EXPECT_NE(second, first);

    TasksList->Add(new TLaunchTask);
    TasksList->SaveToFile(file, settings);
    EXPECT_EQ(Contents(backup), second) << "the backup is always the file before the last save";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("taskvane")).size(), 2)
        << "no temporary file left behind";
}

TEST_F(ConfigurationFile, ASaveThatCannotKeepTheBackupChangesNothing)
{
    TasksList->Add(new TLaunchTask);
    TasksList->SaveToFile(file, settings);
    TasksList->SaveToFile(file, settings);
    const QByteArray before = Contents(file);
    // The backup cannot replace a folder of its name.
    ASSERT_TRUE(QFile::remove(ConfigurationBackupName(file)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taskvane.cr.bak")));

    TasksList->Add(new TLaunchTask);
    EXPECT_THROW(TasksList->SaveToFile(file, settings), std::runtime_error);
    EXPECT_EQ(Contents(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("taskvane")),
              QStringList{QStringLiteral("taskvane.cr")});
}

} // namespace
