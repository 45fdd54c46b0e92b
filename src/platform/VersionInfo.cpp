#include "VersionInfo.h"

#include "ElfSection.h"
#include "ProgramFolder.h"

#include <QFile>
#include <stdexcept>

namespace {

const QByteArray ResourceSection = QByteArrayLiteral(".tvversion");

QHash<QString, QString> ParseResource(const QByteArray& block)
{
    QHash<QString, QString> entries;
    const QString text = QString::fromUtf8(block).remove(QChar(0));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entries.insert(line.left(equals).toLower(), line.mid(equals + 1));
    }
    return entries;
}

} // namespace

TVersionInfo::TVersionInfo() : fileName_(ExecutablePath())
{}

void TVersionInfo::SetFileName(const QString& fileName)
{
    fileName_ = fileName;
    entries_.reset();
    translation_.clear();
}

void TVersionInfo::LoadVersionBuffer()
{
    if (entries_)
        return;
    const auto location = FindElfSection(fileName_, ResourceSection);
    if (!location || location->size == 0)
        throw std::runtime_error("Error in detecting VersionInfo size!");
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(static_cast<qint64>(location->offset)))
        throw std::runtime_error("Error in detecting VersionInfo!");
    const QByteArray block = file.read(static_cast<qint64>(location->size));
    if (block.size() != static_cast<qsizetype>(location->size))
        throw std::runtime_error("Error in detecting VersionInfo!");
    entries_ = ParseResource(block);
    // The first translation entry names the string table that holds the texts.
    const QString translations =
        entries_->value(QStringLiteral("\\varfileinfo\\translation")).trimmed();
    translation_ = translations.section(QLatin1Char(' '), 0, 0).toLower();
}

QString TVersionInfo::Translation()
{
    LoadVersionBuffer();
    return translation_;
}

std::optional<QString> TVersionInfo::Query(const QString& subBlock)
{
    LoadVersionBuffer();
    const auto found = entries_->constFind(subBlock.toLower());
    if (found == entries_->constEnd())
        return std::nullopt;
    return *found;
}

QString TVersionInfo::GetVersionString(const QString& name)
{
    LoadVersionBuffer();
    return Query(QStringLiteral("\\StringFileInfo\\%1\\%2").arg(translation_, name))
        .value_or(QString());
}

QString TVersionInfo::GetFileVersion()
{
    return GetVersionString(QStringLiteral("FileVersion"));
}

TVersionInfo& ExeVersionInfo()
{
    static TVersionInfo info;
    return info;
}
