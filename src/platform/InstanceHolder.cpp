#include "InstanceHolder.h"

#include <QFile>

QString ProgramModeName(ProgramMode mode)
{
    return mode == ProgramMode::Service ? QStringLiteral("service") : QStringLiteral("desktop");
}

QByteArray InstanceHolder::ToRecord() const
{
    return QByteArray::number(processId) + '\n' + ProgramModeName(mode).toLatin1() + '\n' +
           QFile::encodeName(programFolder);
}

std::optional<InstanceHolder> InstanceHolder::FromRecord(const QByteArray& record)
{
    const qsizetype firstEnd = record.indexOf('\n');
    const qsizetype secondEnd = firstEnd < 0 ? -1 : record.indexOf('\n', firstEnd + 1);
    if (secondEnd < 0)
        return std::nullopt;
    InstanceHolder holder;
    bool number = false;
    holder.processId = record.left(firstEnd).toLongLong(&number);
    const QByteArray mode = record.mid(firstEnd + 1, secondEnd - firstEnd - 1);
    if (!number || holder.processId <= 0)
        return std::nullopt;
    if (mode == "service")
        holder.mode = ProgramMode::Service;
    else if (mode != "desktop")
        return std::nullopt;
    holder.programFolder = QFile::decodeName(record.mid(secondEnd + 1));
    if (holder.programFolder.isEmpty())
        return std::nullopt;
    return holder;
}
