#include "TaskInputCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A folder with a template, a plain file where a folder could be expected,
// and "now" at noon on 1 March 2026.
class TaskInputCheckTest : public ::testing::Test {
protected:
    TaskInputCheckTest()
    {
        for (const char* name : {"daily.fr3", "plain"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QString Path(const char* relative) const
    {
        return folder.filePath(QString::fromUtf8(relative));
    }

    // A valid input that each case spoils in one field.
    TaskInput Valid() const
    {
        return {QStringLiteral("Новая"), Path("daily.fr3"), false, QString(), std::nullopt};
    }

    QTemporaryDir folder;
    const SystemTimePoint now = FromLocalDateTime(EncodeDateTime({2026, 3, 1, 12, 0, 0, 0}));
    const TaskInputCheck check{[](const QString& name) { return name == QStringLiteral("Баланс"); },
                               now};
};

TEST_F(TaskInputCheckTest, EachFieldRefusesOrWarnsAboutItsBadValues)
{
    const auto name = [](const char* value) {
        return [value](TaskInput& input) {
            input.name = QString::fromUtf8(value);
        };
    };
    const auto templatePath = [this](const QString& value) {
        return [value](TaskInput& input) {
            input.templatePath = value;
        };
    };
    const auto exportTo = [](const QString& value) {
        return [value](TaskInput& input) {
            input.exportOn = true;
            input.exportPath = value;
        };
    };
    const auto once = [](DateTimeParts moment) {
        return [moment](TaskInput& input) {
            input.onceAt = moment;
        };
    };
    const struct {
        const char* what;
        std::function<void(TaskInput&)> spoil;
        std::optional<TaskInputFinding> finding; // none: the input passes
    } cases[] = {
        {"a free name", name("Сводка"), std::nullopt},
        {"an empty name", name(""),
         TaskInputFinding{TaskInputField::Name, false, QStringLiteral("Введите название задачи.")}},
        {"a blank name", name("  "),
         TaskInputFinding{TaskInputField::Name, false, QStringLiteral("Введите название задачи.")}},
        {"another task's name", name("Баланс"),
         TaskInputFinding{TaskInputField::Name, false,
                          QStringLiteral("Задача с именем \"Баланс\" уже существует!")}},
        {"no template", templatePath(QString()),
         TaskInputFinding{TaskInputField::Template, false,
                          QStringLiteral("Выберите шаблон отчета!")}},
        {"a folder for a template", templatePath(Path("")),
         TaskInputFinding{TaskInputField::Template, false,
                          QStringLiteral("Файл шаблона нельзя прочитать: ") + Path("")}},
        {"a template missing from its folder", templatePath(Path("weekly.fr3")),
         TaskInputFinding{TaskInputField::Template, false,
                          QStringLiteral("Файл шаблона не найден: ") + Path("weekly.fr3")}},
        {"a template in a folder that is not there (a share not mounted)",
         templatePath(Path("share/weekly.fr3")),
         TaskInputFinding{TaskInputField::Template, true,
                          QStringLiteral("Папка шаблона сейчас недоступна (сетевой ресурс не "
                                         "подключён?): ") +
                              Path("share") +
                              QStringLiteral(". Запуски не удадутся, пока её нет.")}},
        {"export into a folder that can be made", exportTo(Path("out/day/r.pdf")), std::nullopt},
        {"export with placeholders in the folder", exportTo(Path("{date:yyyy}/r_{date:MM}.pdf")),
         std::nullopt},
        {"no export path: the generator's default", exportTo(QString()), std::nullopt},
        {"export below a file", exportTo(Path("plain/{date:yyyy}/r.pdf")),
         TaskInputFinding{TaskInputField::ExportPath, false,
                          QStringLiteral("Папку экспорта нельзя создать: ") + Path("plain") +
                              QStringLiteral(" не папка")}},
        {"a bad export path while export is off",
         [this](TaskInput& input) { input.exportPath = Path("plain/r.pdf"); }, std::nullopt},
        {"a one-time moment to come", once({2026, 3, 1, 12, 0, 1, 0}), std::nullopt},
        {"a one-time moment past", once({2014, 1, 1, 0, 0, 0, 0}),
         TaskInputFinding{TaskInputField::OnceMoment, true,
                          QStringLiteral("Момент однократного запуска 01.01.2014 уже прошёл: "
                                         "задача не запустится.")}},
        {"a one-time moment that does not exist", once({2026, 2, 31, 8, 0, 0, 0}),
         TaskInputFinding{TaskInputField::OnceMoment, true,
                          QStringLiteral("Такой даты нет: задача не запустится ни разу.")}},
    };
    for (const auto& c : cases) {
        TaskInput input = Valid();
        c.spoil(input);
        const std::vector<TaskInputFinding> findings = check.Findings(input);
        if (!c.finding) {
            EXPECT_TRUE(findings.empty()) << c.what << ": " << findings[0].message.toStdString();
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << c.what;
        EXPECT_EQ(findings[0], *c.finding) << c.what << ": " << findings[0].message.toStdString();
    }
}

TEST_F(TaskInputCheckTest, RefusalsComeBeforeWarnings)
{
    TaskInput input{QString(), Path("share/a.fr3"), true, Path("plain/a.pdf"),
                    DateTimeParts{2014, 1, 1, 0, 0, 0, 0}};
    std::vector<TaskInputField> fields;
    for (const TaskInputFinding& finding : check.Findings(input))
        fields.push_back(finding.field);
    EXPECT_EQ(fields, (std::vector{TaskInputField::Name, TaskInputField::ExportPath,
                                   TaskInputField::Template, TaskInputField::OnceMoment}));
}

TEST(TaskInputCheckExportFolder, IsTheFolderPartBeforeThePlaceholders)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/srv/reports/day.pdf", "/srv/reports"},
        {"/srv/reports/{date:yyyy-MM-dd}/day.pdf", "/srv/reports"},
        {"/srv/reports/day_{date:yyyy}.pdf", "/srv/reports"},
        {"/srv/re{shop}/day.pdf", "/srv"},
        {"/day.pdf", "/"},
        {"day.pdf", "."},
        {"{date}.pdf", "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskInputCheck::ExportFolder(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.folder))
            << c.path;
}

} // namespace
