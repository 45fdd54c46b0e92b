#pragma once

#include "TemplateReading.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The log of what templates leave out, "logs/docvane-templates.log" in the
// program folder: a template's list is written once per version of the
// file (told apart by a hash of its contents), not at every run.
class LeftOutLog {
public:
    explicit LeftOutLog(QString fileName);

    // Appends the list unless this version of the template is in the log
    // already; false when the log cannot be written (the run goes on).
    bool WriteOnce(const QString& templateFile, const QByteArray& contents,
                   const QList<TLeftOut>& leftOut, const QDateTime& now) const;

private:
    QString fileName_;
};
