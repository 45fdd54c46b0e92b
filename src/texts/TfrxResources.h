#pragma once

#include "LanguageLoadResult.h"

#include <QByteArrayView>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <shared_mutex>

// The process-wide key-to-text table shared with the report engine. Keys are
// found without regard to letter case; texts are Unicode. Look-ups may run on
// any thread; loading happens on the main thread and never overlaps a look-up.
class TfrxResources {
public:
    // languages: the language files found beside the executable (ScanLanguages).
    explicit TfrxResources(QStringList languages = {});

    TfrxResources(const TfrxResources&) = delete;
    TfrxResources& operator=(const TfrxResources&) = delete;

    // The stored text, else the default, else the key; one leading "!" removed.
    QString Localize(const QString& key, const QString& defaultText) const;

    void AddText(const QString& key, const QString& text);

    // Throw FrcError and leave the table as it was when the text is refused.
    void LoadXmlText(QByteArrayView xml);
    void LoadStream(QIODevice& stream);

    // Does nothing when there is no such file; a refused file is reported, not thrown.
    LanguageLoadResult LoadFile(const QString& fileName);

    // 0 until a table was loaded, then the code page that table declared.
    int CodePage() const;
    const QStringList& Languages() const { return languages_; }

private:
    mutable std::shared_mutex guard_;
    QHash<QString, QString> texts_; // by case-folded key
    int codePage_ = 0;
    const QStringList languages_;
};

// The table of the process, created on first use with the language files of
// the program folder and the report engine's built-in texts.
TfrxResources& Resources();

QString Localize(const QString& key, const QString& defaultText);
// The report engine's look-up by number: its decimal text is the key.
QString Localize(int number);
