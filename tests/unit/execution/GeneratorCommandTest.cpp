#include "GeneratorCommand.h"

#include "LaunchTask.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Row {
    const char* what;
    std::function<void(TLaunchTask&)> setUp;
    QStringList arguments;
    QString logText;
};

TEST(GeneratorCommand, PiecesAsTheTaskAsks)
{
    const TaskGlobals globals;
    const Row rows[] = {
        {"template only",
         [](TLaunchTask&) {},
         {QStringLiteral("C:\\R\\a.fr3"), QStringLiteral("-csilent")},
         QStringLiteral("\"C:\\R\\a.fr3\" -csilent")},
        {"parameter, printer and export",
         [](TLaunchTask& t) {
             t.AddParam(QStringLiteral("Date"), QStringLiteral("2014"));
             t.print = true;
             t.printer = QStringLiteral("P");
             t.export_ = true;
             t.exportpath = QStringLiteral("C:\\Out\\a.pdf");
         },
         {QStringLiteral("C:\\R\\a.fr3"), QStringLiteral("-csilent"), QStringLiteral("-vDate=2014"),
          QStringLiteral("-cprint:P"), QStringLiteral("-cexport:pdf:C:\\Out\\a.pdf")},
         QStringLiteral("\"C:\\R\\a.fr3\" -csilent \"-vDate=2014\" \"-cprint:P\" "
                        "\"-cexport:pdf:C:\\Out\\a.pdf\"")},
        {"default printer, export without a path",
         [](TLaunchTask& t) {
             t.print = true;
             t.export_ = true;
             t.exporttype = ExportXls;
         },
         {QStringLiteral("C:\\R\\a.fr3"), QStringLiteral("-csilent"), QStringLiteral("-cprint"),
          QStringLiteral("-cexport:xls")},
         QStringLiteral("\"C:\\R\\a.fr3\" -csilent \"-cprint\" \"-cexport:xls\"")},
        {"unknown export type",
         [](TLaunchTask& t) {
             t.export_ = true;
             t.exporttype = 3;
             t.exportpath = QStringLiteral("X");
         },
         {QStringLiteral("C:\\R\\a.fr3"), QStringLiteral("-csilent"),
          QStringLiteral("-cexport::X")},
         QStringLiteral("\"C:\\R\\a.fr3\" -csilent \"-cexport::X\"")},
        {"a quote stays inside its value",
         [](TLaunchTask& t) {
             t.AddParam(QStringLiteral("Цех"), QStringLiteral("5\" -cprint:Evil"));
         },
         {QStringLiteral("C:\\R\\a.fr3"), QStringLiteral("-csilent"),
          QStringLiteral("-vЦех=5\" -cprint:Evil")},
         QStringLiteral("\"C:\\R\\a.fr3\" -csilent \"-vЦех=5\" -cprint:Evil\"")},
    };
    for (const Row& row : rows) {
        TLaunchTask task;
        task.path = QStringLiteral("C:\\R\\a.fr3");
        row.setUp(task);
        const GeneratorCommand command = BuildGeneratorCommand(task);
        EXPECT_EQ(command.arguments, row.arguments) << row.what;
        EXPECT_EQ(command.logText, row.logText) << row.what;
    }
}

void MakeExecutable(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(GeneratorCommand, TheGeneratorBesideTheProgramComesBeforePath)
{
    QTemporaryDir beside;
    QTemporaryDir onPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", onPath.path().toLocal8Bit());
    EXPECT_EQ(FindGenerator(beside.path()), QString());
    MakeExecutable(onPath.filePath(GeneratorProgramName));
    EXPECT_EQ(FindGenerator(beside.path()), onPath.filePath(GeneratorProgramName));
    MakeExecutable(beside.filePath(GeneratorProgramName));
    EXPECT_EQ(FindGenerator(beside.path()), beside.filePath(GeneratorProgramName));
    qputenv("PATH", savedPath);
}

} // namespace
