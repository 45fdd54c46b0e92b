#include "SideQueries.h"

#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>

TSideQueryLookup SideQueriesBeside(const QString& templateFile, qint64 maxBytes)
{
    return [folder = QFileInfo(templateFile).dir(),
            maxBytes](const QString& dataSetName) -> std::optional<QString> {
        const QString fileName = dataSetName + QStringLiteral(".sql");
        if (QFileInfo(fileName).fileName() != fileName || fileName.startsWith(u'.'))
            return std::nullopt;
        const RegularFileRead read = ReadRegularFile(folder.filePath(fileName), maxBytes);
        if (read.problem != RegularFileRead::Problem::None)
            return std::nullopt;
        return QString::fromUtf8(read.contents);
    };
}
