#pragma once

#include "TemplateDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// A template file opened for design: ours as written, or the report
// engine's (".fr3" with the root "TfrxReport") converted to ours by the
// engine's reader. What the user is to be told comes in `notes`.
struct TOpenedTemplate {
    std::unique_ptr<TTemplateDocument> document;
    bool converted = false; // saved in our format, not the one read
    QStringList notes;
};

// Throw ReportError naming the file (and the line, for XML that does not parse).
TOpenedTemplate ReadTemplateDocument(const QByteArray& xml, const QString& fileName);
TOpenedTemplate OpenTemplateDocument(const QString& fileName);

// Replaces the file only once it is all written; throws ReportError naming it.
void SaveTemplateDocument(const TTemplateDocument& document, const QString& fileName);
