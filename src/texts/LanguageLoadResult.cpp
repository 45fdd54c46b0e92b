/*
 * Turns a load result into one log line for a refused language file.
 */
#include "LanguageLoadResult.h"

#include "TfrxResources.h"

QString LanguageRefusalRecord(const LanguageLoadResult& result)
{
    // For example, file "a.frc" and error "bad" give "<refusal text>: a.frc: bad"; with no file,
    // only the error follows.
    const QString detail = result.fileName.isEmpty()
                               ? result.error
                               : QStringLiteral("%1: %2").arg(result.fileName, result.error);
    return QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0698"), QStringLiteral("Файл языка отвергнут")), detail);
}
