#include "VersionInfo.h"

#include "ProgramFolder.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>

namespace {

TEST(VersionInfo, ReadsTheResourceOfTheRunningExecutable)
{
    TVersionInfo info;
    EXPECT_EQ(info.FileName(), ExecutablePath());
    EXPECT_EQ(info.Translation(), QStringLiteral("041904e3"));
    EXPECT_EQ(info.GetFileVersion(), QStringLiteral(TASKVANE_TEST_VERSION));
    EXPECT_EQ(info.GetVersionString(QStringLiteral("ProductName")), QStringLiteral("Taskvane"));
    EXPECT_EQ(info.GetVersionString(QStringLiteral("NoSuchString")), QString());
    EXPECT_EQ(info.Query(QStringLiteral("\\stringfileinfo\\041904E3\\fileversion")),
              QStringLiteral(TASKVANE_TEST_VERSION));
}

// A minimal 64-bit ELF file with a section table of its own: a name table
// and, when sectionName is given, a section that claims claimedSize bytes.
QByteArray MakeElf(const QByteArray& sectionName, const QByteArray& content, quint64 claimedSize)
{
    const QByteArray names = QByteArray("\0.shstrtab\0", 11) + sectionName + '\0';
    const quint64 namesOffset = sizeof(Elf64_Ehdr);
    const quint64 contentOffset = namesOffset + static_cast<quint64>(names.size());
    const quint64 sectionsOffset = contentOffset + static_cast<quint64>(content.size());

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_shoff = sectionsOffset;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    Elf64_Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_offset = namesOffset;
    sections[1].sh_size = static_cast<quint64>(names.size());
    sections[2].sh_name = sectionName.isEmpty() ? 0 : 11;
    sections[2].sh_offset = contentOffset;
    sections[2].sh_size = claimedSize;

    QByteArray image(reinterpret_cast<const char*>(&header), sizeof header);
    image += names + content;
    image.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return image;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(VersionInfo, ReadsTheResourceOfAnotherFile)
{
    QTemporaryDir dir;
    const QByteArray resource = "\\VarFileInfo\\Translation=04090000 041904e3\n"
                                "\\StringFileInfo\\04090000\\FileVersion=2.3.4.5\n";
    TVersionInfo info;
    info.SetFileName(
        WriteFile(dir, QStringLiteral("other"), MakeElf(".tvversion", resource, resource.size())));
    EXPECT_EQ(info.Translation(), QStringLiteral("04090000"));
    EXPECT_EQ(info.GetFileVersion(), QStringLiteral("2.3.4.5"));
}

TEST(VersionInfo, FilesWithoutAReadableResourceRaiseTheTwoErrors)
{
    QTemporaryDir dir;
    const QByteArray resource = "\\VarFileInfo\\Translation=041904e3\n";
    struct Case {
        QString fileName;
        const char* message;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing")), "Error in detecting VersionInfo size!"},
        {WriteFile(dir, QStringLiteral("text"), "not an executable"),
         "Error in detecting VersionInfo size!"},
        {WriteFile(dir, QStringLiteral("nosection"), MakeElf({}, {}, 0)),
         "Error in detecting VersionInfo size!"},
        {WriteFile(dir, QStringLiteral("empty"), MakeElf(".tvversion", {}, 0)),
         "Error in detecting VersionInfo size!"},
        {WriteFile(dir, QStringLiteral("cut"), MakeElf(".tvversion", resource, 1 << 20)),
         "Error in detecting VersionInfo!"},
    };
    for (const Case& c : cases) {
        TVersionInfo info;
        info.SetFileName(c.fileName);
        try {
            info.GetFileVersion();
            ADD_FAILURE() << "no error for " << c.fileName.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.fileName.toStdString();
        }
    }
}

TEST(VersionInfo, AResourceWithoutTranslationHasNoStrings)
{
    QTemporaryDir dir;
    const QByteArray resource = "\\StringFileInfo\\041904e3\\FileVersion=1.2.3.4\n";
    TVersionInfo info;
    info.SetFileName(
        WriteFile(dir, QStringLiteral("bare"), MakeElf(".tvversion", resource, resource.size())));
    EXPECT_EQ(info.Translation(), QString());
    EXPECT_EQ(info.GetFileVersion(), QString());
}

TEST(VersionInfo, AssigningTheFileNameDiscardsTheLoadedResource)
{
    TVersionInfo info;
    ASSERT_EQ(info.Translation(), QStringLiteral("041904e3"));
    info.SetFileName(QStringLiteral("/nonexistent/file"));
    EXPECT_THROW(info.GetFileVersion(), std::runtime_error);
    info.SetFileName(ExecutablePath());
    EXPECT_EQ(info.GetFileVersion(), QStringLiteral(TASKVANE_TEST_VERSION));
}

} // namespace
