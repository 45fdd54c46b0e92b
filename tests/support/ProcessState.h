#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or 0 when the process is gone.
inline char ProcessState(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() ? line[close + 2] : 0;
}
