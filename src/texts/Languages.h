#pragma once

#include "FileSettingsStore.h"
#include "LanguageLoadResult.h"
#include "ProgramFolder.h"

#include <QString>
#include <QStringList>

class SettingsStore;
class TfrxResources;

// The names of the language files ("*.frc") in a folder: lower case with the
// first letter in capitals, without ".frc", sorted.
QStringList ScanLanguages(const QString& programFolder);

// The file of the named language, in the program folder or else among the
// installation's shared language files; empty when there is none.
QString FindLanguageFile(const QString& programFolder, const QString& name);

// The language named in the settings store, or the one Taskvane loads when
// none is named.
QString ConfiguredLanguage(const SettingsStore& store);
bool IsDefaultLanguage(const SettingsStore& store);

// Reads the language named in the settings store and loads its file from the
// program folder into the table. Nothing is loaded when the table knows no
// language files or the named file is absent; a refused file or a name that
// is not a plain file name comes back as an error.
LanguageLoadResult LoadLanguage(TfrxResources& table, const SettingsStore& store,
                                const QString& programFolder);

// The same for the process-wide table; remembers the name for LanguageName.
LanguageLoadResult LoadLanguage(const SettingsStore& store = UserSettings(),
                                const QString& programFolder = ProgramFolder());

// The language name last read by LoadLanguage; empty when none was read.
QString LanguageName();
