#include "Languages.h"

#include "TfrxResources.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {

const QString LanguageKey = QStringLiteral("\\Software\\Quorix Reporter\\Resources");
const QString LanguageValue = QStringLiteral("Language");
const QString Extension = QStringLiteral(".frc");
// Chosen when the settings name no language: a fresh install speaks Russian
// in the words of its own platform.
const QString DefaultLanguage = QStringLiteral("Russian");

// The language files an installed copy ships, beside its bin folder.
QString SharedLanguageFolder()
{
    return QDir(QFileInfo(ExecutablePath()).absolutePath())
        .absoluteFilePath(QStringLiteral("../share/taskvane/languages"));
}

// Where language files are looked for: the program folder first.
QStringList LanguageFolders(const QString& programFolder)
{
    return {programFolder, SharedLanguageFolder()};
}

// The name comes from the settings store and must not lead out of the program folder.
bool IsPlainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0)) && name != QLatin1String("..");
}

// The file named name + ".frc", found as the list finds it: without regard to
// letter case, the exact spelling first, in the program folder before the
// shared one.
QString LanguageFile(const QString& programFolder, const QString& name)
{
    const QString wanted = name + Extension;
    for (const QString& path : LanguageFolders(programFolder)) {
        const QDir folder(path);
        if (QFileInfo::exists(folder.filePath(wanted)))
            return folder.filePath(wanted);
        const QStringList entries = folder.entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries) {
            if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
                return folder.filePath(entry);
        }
    }
    return QDir(programFolder).filePath(wanted);
}

std::mutex languageNameGuard;
QString lastLanguageName;

} // namespace

QString FindLanguageFile(const QString& programFolder, const QString& name)
{
    const QString file = LanguageFile(programFolder, name);
    return QFileInfo::exists(file) ? file : QString();
}

QStringList ScanLanguages(const QString& programFolder)
{
    QStringList languages;
    for (const QString& folder : LanguageFolders(programFolder)) {
        const QStringList files = QDir(folder).entryList({QLatin1Char('*') + Extension},
                                                         QDir::AllEntries | QDir::NoDotAndDotDot |
                                                             QDir::Hidden | QDir::System);
        for (const QString& file : files) {
            QString name = file.toLower();
            name.replace(0, 1, name.left(1).toUpper());
            name.remove(name.indexOf(Extension), Extension.size());
            if (!languages.contains(name))
                languages.append(name);
        }
    }
    languages.sort(Qt::CaseInsensitive);
    return languages;
}

QString ConfiguredLanguage(const SettingsStore& store)
{
    return store.ReadString(LanguageKey, LanguageValue).value_or(DefaultLanguage);
}

bool IsDefaultLanguage(const SettingsStore& store)
{
    return !store.ReadString(LanguageKey, LanguageValue);
}

LanguageLoadResult LoadLanguage(TfrxResources& table, const SettingsStore& store,
                                const QString& programFolder)
{
    const QString name = ConfiguredLanguage(store);
    if (table.Languages().isEmpty())
        return {name, {}, false, {}};
    if (!IsPlainFileName(name))
        return {name,
                {},
                false,
                QStringLiteral("language name \"%1\" is not a plain file name").arg(name)};
    LanguageLoadResult result = table.LoadFile(LanguageFile(programFolder, name));
    result.languageName = name;
    return result;
}

LanguageLoadResult LoadLanguage(const SettingsStore& store, const QString& programFolder)
{
    {
        // Cleared first, so a failing read leaves no stale name behind.
        const std::lock_guard lock(languageNameGuard);
        lastLanguageName.clear();
    }
    LanguageLoadResult result = LoadLanguage(Resources(), store, programFolder);
    const std::lock_guard lock(languageNameGuard);
    lastLanguageName = result.languageName;
    return result;
}

QString LanguageName()
{
    const std::lock_guard lock(languageNameGuard);
    return lastLanguageName;
}
