#include "FileSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const QString ValuesFileName = QStringLiteral("values.ini");

[[noreturn]] void CannotRead(const QString& folder, const QString& reason)
{
    throw std::runtime_error(
        QStringLiteral("cannot read the settings folder %1: %2").arg(folder, reason).toStdString());
}

// A folder of the store that exists must be readable: taking it for an empty
// key would put defaults in place of the user's settings.
void CheckReadableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        CannotRead(folder, QStringLiteral("it is not a folder"));
    if (!info.isReadable() || !info.isExecutable())
        CannotRead(folder, QStringLiteral("permission denied"));
}

// A store that does not exist yet is empty; one that a folder above it keeps
// from being seen is not known to be absent.
bool StoreExists(const QString& root)
{
    if (QFileInfo::exists(root))
        return true;
    for (QFileInfo above(QFileInfo(root).absolutePath());; above.setFile(above.absolutePath())) {
        if (above.exists()) {
            CheckReadableFolder(above.absoluteFilePath());
            return false;
        }
        if (above.isRoot())
            return false;
    }
}

// Key path segments, or nothing when one of them could leave the store's root.
std::optional<QStringList> KeySegments(const QString& key)
{
    QStringList segments = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String("..") ||
            segment.contains(QLatin1Char('/')) || segment.contains(QChar(0)))
            return std::nullopt;
    }
    return segments;
}

QString Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Reads one quoted string starting at pos; pos ends after the closing quote.
std::optional<QString> ReadQuoted(const QString& line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c == QLatin1Char('\\') && pos + 1 < line.size()) {
            const QChar next = line[++pos];
            out += next == QLatin1Char('n')   ? QChar(u'\n')
                   : next == QLatin1Char('r') ? QChar(u'\r')
                                              : next;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

using Values = std::vector<std::pair<QString, QString>>;

// Lines of the form "name"="value"; anything else is skipped.
Values LoadValues(const QString& folder)
{
    Values values;
    QFile file(QDir(folder).filePath(ValuesFileName));
    if (!file.exists())
        return values;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        CannotRead(folder, file.errorString());
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        qsizetype pos = 0;
        auto name = ReadQuoted(line, pos);
        if (!name || pos >= line.size() || line[pos] != QLatin1Char('='))
            continue;
        ++pos;
        auto value = ReadQuoted(line, pos);
        if (value)
            values.emplace_back(*name, *value);
    }
    return values;
}

void SaveValues(const QString& folder, const Values& values)
{
    QSaveFile file(QDir(folder).filePath(ValuesFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error(file.errorString().toStdString());
    QTextStream out(&file);
    for (const auto& [name, value] : values)
        out << '"' << Escape(name) << "\"=\"" << Escape(value) << "\"\n";
    out.flush();
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

Values::iterator FindValue(Values& values, const QString& name)
{
    return std::find_if(values.begin(), values.end(), [&](const auto& entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The entry of parent named like segment, preferring an exact match.
QString FindChild(const QDir& parent, const QString& segment)
{
    if (parent.exists(segment) && QFileInfo(parent.filePath(segment)).isDir())
        return parent.filePath(segment);
    const QStringList entries = parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(segment, Qt::CaseInsensitive) == 0)
            return parent.filePath(entry);
    }
    return {};
}

} // namespace

FileSettingsStore::FileSettingsStore(QString root) : root_(std::move(root))
{}

QString FileSettingsStore::DefaultRoot()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("taskvane/registry"));
}

QString FileSettingsStore::FindKeyFolder(const QString& key) const
{
    const auto segments = KeySegments(key);
    if (!segments || !StoreExists(root_))
        return {};
    QString folder = root_;
    CheckReadableFolder(folder);
    for (const QString& segment : *segments) {
        folder = FindChild(QDir(folder), segment);
        if (folder.isEmpty())
            return {};
        CheckReadableFolder(folder);
    }
    return folder;
}

QString FileSettingsStore::CreateKeyFolder(const QString& key)
{
    const auto segments = KeySegments(key);
    if (!segments)
        throw std::runtime_error("invalid settings key: " + key.toStdString());
    QString folder = root_;
    if (QFileInfo::exists(folder))
        CheckReadableFolder(folder);
    else if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the settings folder " + folder.toStdString());
    for (const QString& segment : *segments) {
        QString child = FindChild(QDir(folder), segment);
        if (child.isEmpty()) {
            child = QDir(folder).filePath(segment);
            if (!QDir().mkdir(child))
                throw std::runtime_error("cannot create the settings key " + key.toStdString());
        }
        CheckReadableFolder(child);
        folder = child;
    }
    return folder;
}

bool FileSettingsStore::KeyExists(const QString& key) const
{
    return !FindKeyFolder(key).isEmpty();
}

std::optional<QString> FileSettingsStore::ReadString(const QString& key, const QString& name) const
{
    const QString folder = FindKeyFolder(key);
    if (folder.isEmpty())
        return std::nullopt;
    Values values = LoadValues(folder);
    const auto found = FindValue(values, name);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

QStringList FileSettingsStore::SubKeys(const QString& key) const
{
    const QString folder = FindKeyFolder(key);
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

void FileSettingsStore::CreateKey(const QString& key)
{
    CreateKeyFolder(key);
}

void FileSettingsStore::WriteString(const QString& key, const QString& name, const QString& value)
{
    const QString folder = CreateKeyFolder(key);
    Values values = LoadValues(folder);
    const auto found = FindValue(values, name);
    if (found == values.end())
        values.emplace_back(name, value);
    else
        found->second = value;
    SaveValues(folder, values);
}

bool FileSettingsStore::DeleteValue(const QString& key, const QString& name)
{
    const QString folder = FindKeyFolder(key);
    if (folder.isEmpty())
        return false;
    Values values = LoadValues(folder);
    const auto found = FindValue(values, name);
    if (found == values.end())
        return false;
    values.erase(found);
    SaveValues(folder, values);
    return true;
}

bool FileSettingsStore::DeleteKey(const QString& key)
{
    const QString folder = FindKeyFolder(key);
    // The root itself is not a key that can be deleted.
    if (folder.isEmpty() || QDir(folder) == QDir(root_))
        return false;
    return QDir(folder).removeRecursively();
}

void FileSettingsStore::CheckReadable() const
{
    if (!StoreExists(root_))
        return;
    QStringList folders{root_};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        CheckReadableFolder(folder);
        LoadValues(folder);
        for (const QString& child : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::NoSymLinks))
            folders << QDir(folder).filePath(child);
    }
}

namespace {

FileSettingsStore& UserStore()
{
    static FileSettingsStore store(FileSettingsStore::DefaultRoot());
    return store;
}

} // namespace

SettingsStore& UserSettings()
{
    return UserStore();
}

void CheckUserSettingsReadable()
{
    UserStore().CheckReadable();
}
