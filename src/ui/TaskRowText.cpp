/*
 * Builds a task list row's text from a launch task: the template path relative to the program's
 * reports folder, then the print and export switches.
 */
#include "TaskRowText.h"

#include "LaunchTask.h"

#include <QDir>
#include <QFileInfo>

QString ReportPathText(const QString& path, const QString& programFolder)
{
    if (!QFileInfo(path).isAbsolute())
        return path;
    // For example, with program folder /opt/tv, /opt/tv/reports/a/b.fr3 shows as a/b.fr3 and
    // /opt/tv/x.fr3 as ../x.fr3.
    return QDir(QDir(programFolder).filePath(QStringLiteral("reports"))).relativeFilePath(path);
}

QString ReportText(const TLaunchTask& task, const QString& programFolder)
{
    QString text = ReportPathText(task.path, programFolder);
    if (task.print) {
        text += QStringLiteral(" -print");
        if (!task.printer.isEmpty())
            text += QLatin1Char(':') + task.printer;
        // The trailing blank separates the print part from a following -export.
        text += QLatin1Char(' ');
    }
    if (task.export_) {
        text += QStringLiteral("-export");
        switch (task.exporttype) {
        case ExportPdf:
            text += QStringLiteral(":pdf");
            break;
        case ExportXls:
            text += QStringLiteral(":xls");
            break;
        case ExportHtml:
            text += QStringLiteral(":html");
            break;
        // Other export types add no type, so only the path follows -export.
        default:
            break;
        }
        if (!task.exportpath.isEmpty())
            text += QLatin1Char(':') + task.exportpath;
    }
    return text;
}
