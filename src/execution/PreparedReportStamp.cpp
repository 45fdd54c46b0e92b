/*
 * Takes the file system's stamp of the prepared report and builds its path; runs compare stamps
 * taken before and after.
 */
#include "PreparedReportStamp.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

PreparedReportStamp PreparedReportStamp::Of(const QString& path)
{
    const QFileInfo file(path);
    // A missing file gives the default stamp (exists false, size -1), so two missing files compare
    // equal.
    if (!file.exists())
        return {};
    return {true, file.lastModified(), file.metadataChangeTime(), file.size()};
}

QString PreparedReportPath()
{
    return QDir(ProgramFolder()).filePath(PreparedReportFileName);
}
