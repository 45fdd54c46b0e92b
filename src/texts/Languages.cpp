#include "Languages.h"

#include "TfrxResources.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {

const QString LanguageKey = QStringLiteral("\\Software\\Quorix Reporter\\Resources");
const QString LanguageValue = QStringLiteral("Language");
const QString Extension = QStringLiteral(".frc");

// The name comes from the settings store and must not lead out of the program folder.
bool IsPlainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0)) && name != QLatin1String("..");
}

// The file named name + ".frc", found as the list finds it: without regard to
// letter case, the exact spelling first.
QString LanguageFile(const QString& programFolder, const QString& name)
{
    const QDir folder(programFolder);
    const QString wanted = name + Extension;
    if (QFileInfo::exists(folder.filePath(wanted)))
        return folder.filePath(wanted);
    const QStringList entries = folder.entryList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return folder.filePath(wanted);
}

std::mutex languageNameGuard;
QString lastLanguageName;

} // namespace

QStringList ScanLanguages(const QString& programFolder)
{
    const QStringList files =
        QDir(programFolder)
            .entryList({QLatin1Char('*') + Extension},
                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QStringList languages;
    for (const QString& file : files) {
        QString name = file.toLower();
        name.replace(0, 1, name.left(1).toUpper());
        name.remove(name.indexOf(Extension), Extension.size());
        languages.append(name);
    }
    languages.sort(Qt::CaseInsensitive);
    return languages;
}

LanguageLoadResult LoadLanguage(TfrxResources& table, const SettingsStore& store,
                                const QString& programFolder)
{
    const QString name = store.ReadString(LanguageKey, LanguageValue).value_or(QString());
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
