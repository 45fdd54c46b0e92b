/*
 * Keeps the process's text table: a case-insensitive map from keys to texts plus the code page of
 * the last accepted language file, guarded by a shared mutex. Language files and the built-in
 * engine texts all enter through LoadXmlText, which adds entries only after the whole text has
 * been read. Resources() creates the single table on first use and loads the engine texts into it.
 * Lookups fall back to the default text, or to the key itself.
 */
#include "TfrxResources.h"

#include "EngineTexts.h"
#include "FrcReader.h"
#include "Languages.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Keys are compared without regard to case. The program's own keys are
// already folded ("qr0668"), so spare them the copy.
QString FoldKey(const QString& key)
{
    // Keys of ASCII characters without capitals are returned unchanged. "QR0668", or any key with
    // a non-ASCII character, is case-folded instead.
    for (const QChar c : key) {
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return key.toCaseFolded();
    }
    return key;
}

} // namespace

TfrxResources::TfrxResources(QStringList languages) : languages_(std::move(languages))
{}

QString TfrxResources::Localize(const QString& key, const QString& defaultText) const
{
    QString result;
    {
        const std::shared_lock lock(guard_);
        const auto found = texts_.constFind(FoldKey(key));
        if (found != texts_.constEnd())
            result = *found;
        else
            result = defaultText.isEmpty() ? key : defaultText;
    }
    // A leading "!" is stripped from found and default texts alike, so "!Print" comes back as
    // "Print".
    if (result.startsWith(QLatin1Char('!')))
        result.remove(0, 1);
    return result;
}

void TfrxResources::AddText(const QString& key, const QString& text)
{
    const std::unique_lock lock(guard_);
    // A text already stored under the same folded key is replaced.
    texts_.insert(FoldKey(key), text);
}

void TfrxResources::LoadXmlText(QByteArrayView xml)
{
    // Parsed in full before the table is touched, so a refused text changes nothing.
    std::optional<FrcTable> table = ReadFrc(xml);
    // Nothing means the root was not Resources, and the table stays as it is. An FrcError passes
    // through to the caller.
    if (!table)
        return;
    const std::unique_lock lock(guard_);
    // Each accepted text overwrites the code page, and its entries replace earlier ones with the
    // same keys.
    codePage_ = table->codePage;
    for (FrcEntry& entry : table->entries)
        texts_.insert(FoldKey(entry.name), std::move(entry.text));
}

void TfrxResources::LoadStream(QIODevice& stream)
{
    LoadXmlText(stream.readAll());
}

LanguageLoadResult TfrxResources::LoadFile(const QString& fileName)
{
    LanguageLoadResult result;
    result.fileName = fileName;
    // A missing path or a folder gives loaded false with an empty error, which marks an absent
    // file rather than a refused one.
    if (!QFileInfo(fileName).isFile())
        return result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    try {
        LoadStream(file);
        result.loaded = true;
    } catch (const FrcError& error) {
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

int TfrxResources::CodePage() const
{
    const std::shared_lock lock(guard_);
    return codePage_;
}

TfrxResources& Resources()
{
    // Created once, even when several threads call at the same time. The language list is scanned
    // before the engine texts are loaded.
    static const std::unique_ptr<TfrxResources> table = [] {
        auto created = std::make_unique<TfrxResources>(ScanLanguages(ProgramFolder()));
        LoadEngineTexts(*created);
        return created;
    }();
    return *table;
}

QString Localize(const QString& key, const QString& defaultText)
{
    return Resources().Localize(key, defaultText);
}

QString Localize(int number)
{
    // The default is empty, so an unknown number comes back as its own digits, for example "999".
    return Resources().Localize(QString::number(number), QString());
}
