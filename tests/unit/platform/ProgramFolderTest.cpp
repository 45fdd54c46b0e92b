#include "ProgramFolder.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    QString Make(const QString& path)
    {
        const QString full = dir.filePath(path);
        QDir().mkpath(full);
        return full;
    }
    void Touch(const QString& path)
    {
        QFile file(dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
};

TEST_F(ProgramFolderTest, ChoosesByTheRuleInOrder)
{
    const QString portable = Make(QStringLiteral("portable"));
    const QString installedBin = Make(QStringLiteral("usr/bin"));
    Make(QStringLiteral("usr/share/taskvane"));
    const QString configuredBin = Make(QStringLiteral("opt/usr/bin"));
    Make(QStringLiteral("opt/usr/share/taskvane"));
    Touch(QStringLiteral("opt/usr/bin/taskvane.cr"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString data = dir.filePath(QStringLiteral("data"));

    struct Case {
        const char* what;
        ProgramFolderInputs inputs;
        QString folder;
        ProgramFolderSource source;
    };
    const Case cases[] = {
        {"TASKVANE_HOME wins, made absolute and clean",
         {dir.filePath(QStringLiteral("x/../home/")), installedBin, data, home},
         dir.filePath(QStringLiteral("home")),
         ProgramFolderSource::Environment},
        {"a writable folder is a portable copy",
         {{}, portable, data, home},
         portable,
         ProgramFolderSource::Executable},
        {"an installation's bin is not, even when writable",
         {{}, installedBin, data, home},
         data + QStringLiteral("/taskvane"),
         ProgramFolderSource::UserData},
        {"a configuration beside the executable makes it a portable copy",
         {{}, configuredBin, data, home},
         configuredBin,
         ProgramFolderSource::Executable},
        {"without XDG_DATA_HOME the data home is ~/.local/share",
         {{}, installedBin, {}, home},
         home + QStringLiteral("/.local/share/taskvane"),
         ProgramFolderSource::UserData},
        {"a relative XDG_DATA_HOME is ignored",
         {{}, installedBin, QStringLiteral("relative/data"), home},
         home + QStringLiteral("/.local/share/taskvane"),
         ProgramFolderSource::UserData},
    };
    for (const Case& c : cases) {
        const ProgramFolderChoice choice = ChooseProgramFolder(c.inputs);
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        EXPECT_EQ(choice.source, c.source) << c.what;
    }
    EXPECT_FALSE(QFile::exists(data)) << "choosing creates nothing";
}

TEST_F(ProgramFolderTest, ReadOnlyFolderWithoutConfigurationIsNoPortableCopy)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "every folder is writable for root";
    const QString bin = Make(QStringLiteral("bin"));
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner);
    const ProgramFolderChoice choice = ChooseProgramFolder({{}, bin, dir.path(), dir.path()});
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(choice.source, ProgramFolderSource::UserData);
}

class ProgramFolderOfProcessTest : public ProgramFolderTest {
protected:
    ProgramFolderOfProcessTest()
        : savedHome_(qgetenv("TASKVANE_HOME")), savedData_(qgetenv("XDG_DATA_HOME"))
    {}
    ~ProgramFolderOfProcessTest() override
    {
        Restore("TASKVANE_HOME", savedHome_);
        Restore("XDG_DATA_HOME", savedData_);
    }

private:
    static void Restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QByteArray savedHome_;
    QByteArray savedData_;
};

TEST_F(ProgramFolderOfProcessTest, OptionSetsTheFolderForThisProcessAndItsChildren)
{
    const struct {
        QStringList arguments;
        QStringList rest;
    } cases[] = {
        {{QStringLiteral("--program-folder"), dir.filePath(QStringLiteral("a b")),
          QStringLiteral("/regserver")},
         {QStringLiteral("/regserver")}},
        {{QStringLiteral("-embedding"),
          QStringLiteral("--program-folder=") + dir.filePath(QStringLiteral("a b"))},
         {QStringLiteral("-embedding")}},
    };
    for (const auto& c : cases) {
        qunsetenv("TASKVANE_HOME");
        EXPECT_EQ(ApplyProgramFolderOption(c.arguments), c.rest);
        EXPECT_EQ(qEnvironmentVariable("TASKVANE_HOME"), dir.filePath(QStringLiteral("a b")));
        EXPECT_EQ(ProgramFolder(), dir.filePath(QStringLiteral("a b")));
    }
    qunsetenv("TASKVANE_HOME");
    EXPECT_EQ(ApplyProgramFolderOption({QStringLiteral("x")}), QStringList{QStringLiteral("x")});
    EXPECT_FALSE(qEnvironmentVariableIsSet("TASKVANE_HOME")) << "no option, no folder";
    EXPECT_THROW(ApplyProgramFolderOption({QStringLiteral("--program-folder")}),
                 std::invalid_argument);
    EXPECT_THROW(ApplyProgramFolderOption({QStringLiteral("--program-folder=")}),
                 std::invalid_argument);
}

TEST_F(ProgramFolderTest, UserDataFolderIsCreatedForTheUserOnly)
{
    Make(QStringLiteral("usr/share/taskvane"));
    const ProgramFolderInputs inputs{
        {}, Make(QStringLiteral("usr/bin")), dir.filePath(QStringLiteral("home/.data")), {}};
    const QString folder = dir.filePath(QStringLiteral("home/.data/taskvane"));
    ASSERT_EQ(PrepareProgramFolder(inputs).folder, folder);
    const QFile::Permissions permissions = QFile::permissions(folder);
    EXPECT_TRUE(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ((permissions & 0x0077).toInt(), 0) << "nothing for the group and the others";

    // An existing folder keeps what its owner gave it.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup);
    PrepareProgramFolder(inputs);
    EXPECT_TRUE(QFile::permissions(folder) & QFile::ReadGroup);
    // Portable copies and TASKVANE_HOME folders are never created.
    PrepareProgramFolder({dir.filePath(QStringLiteral("elsewhere")), {}, {}, {}});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("elsewhere"))));
}

} // namespace
