#pragma once

#include "LanguageLoadResult.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QString>

// The language of Qt's own texts (standard buttons, file dialogs): the
// language of the loaded language file when Qt knows it by that name
// ("English", "Ukrainian"), else Russian, the language of the program's own
// default texts.
QLocale QtTextsLocale(const LanguageLoadResult& language);

// Makes Qt's own texts appear in the locale's language, from Qt's
// translation catalogs in the folder; replaces what an earlier call
// installed. False when the folder has no catalog for that language (Qt's
// texts then stay English). Needs the application object.
bool InstallQtTranslations(const QLocale& locale, const QString& folder = QLibraryInfo::path(
                                                      QLibraryInfo::TranslationsPath));
