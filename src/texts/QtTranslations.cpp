/*
 * Picks the language for Qt's built-in texts from the loaded language file and installs Qt's
 * matching translation catalog.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QTranslator>
#include <memory>

QLocale QtTextsLocale(const LanguageLoadResult& language)
{
    if (language.loaded) {
        bool known = false;
        // The language name must spell a QLocale::Language key exactly, such as "English".
        // AnyLanguage and C are not taken as a match.
        const int value = QMetaEnum::fromType<QLocale::Language>().keyToValue(
            language.languageName.toLatin1().constData(), &known);
        if (known && value != QLocale::AnyLanguage && value != QLocale::C)
            return QLocale(static_cast<QLocale::Language>(value));
    }
    return QLocale(QLocale::Russian, QLocale::Russia);
}

bool InstallQtTranslations(const QLocale& locale, const QString& folder)
{
    // Holds the one translator this function installed. It is removed before the new one loads, so
    // after a failed call no earlier translation remains.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // "qt" is the catalog that gathers every Qt module's texts.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    // QCoreApplication keeps only a pointer, so this static keeps the translator alive while it is
    // installed.
    installed = std::move(translator);
    return true;
}
