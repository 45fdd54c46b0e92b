#include "LeftOutLog.h"

#include "RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Past this the log starts again, the old one kept beside it: a plant's
// templates change a few times a year, so it is never reached in practice.
constexpr qint64 LargestLog = 4 * 1024 * 1024;

} // namespace

LeftOutLog::LeftOutLog(QString fileName) : fileName_(std::move(fileName))
{}

bool LeftOutLog::WriteOnce(const QString& templateFile, const QByteArray& contents,
                           const QList<TLeftOut>& leftOut, const QDateTime& now) const
{
    if (leftOut.isEmpty())
        return true;
    const QByteArray version =
        "sha256=" + QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex();
    const RegularFileRead earlier = ReadRegularFile(fileName_, LargestLog);
    if (earlier.problem == RegularFileRead::Problem::None && earlier.contents.contains(version))
        return true;
    if (earlier.problem == RegularFileRead::Problem::TooLarge) {
        QFile::remove(fileName_ + QStringLiteral(".old"));
        QFile::rename(fileName_, fileName_ + QStringLiteral(".old"));
    }
    QDir().mkpath(QFileInfo(fileName_).path());
    QFile log(fileName_);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString entry = QStringLiteral("%1 %2 %3: %4 item(s) left out\n")
                        .arg(now.toString(Qt::ISODate),
                             QDir::toNativeSeparators(QFileInfo(templateFile).absoluteFilePath()),
                             QString::fromLatin1(version))
                        .arg(leftOut.size());
    for (const TLeftOut& item : leftOut)
        entry += QStringLiteral("    ") + LeftOutLine(item).simplified() + u'\n';
    return log.write(entry.toUtf8()) >= 0 && log.flush();
}
