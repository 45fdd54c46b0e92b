#pragma once

#include "ReportObjects.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringView>

// One way of saving a prepared report as a document of another kind.
class TExportFilter {
public:
    // type: the word naming the filter (the generator's -cexport switch) and
    // the extension of its files. The description is the engine's built-in
    // text, shown under descriptionKey when a language file has that key.
    TExportFilter(QString type, QString descriptionKey, QString description);
    virtual ~TExportFilter() = default;

    TExportFilter(const TExportFilter&) = delete;
    TExportFilter& operator=(const TExportFilter&) = delete;

    const QString& Type() const { return type_; }
    const QString& DescriptionKey() const { return descriptionKey_; }
    const QString& Description() const { return description_; }

    // The whole document; throws ReportError when the report cannot be written.
    virtual void Write(const TPreparedReport& report, QIODevice& device) const = 0;

    // Writes the file atomically: on failure an earlier file stays as it was.
    void Export(const TPreparedReport& report, const QString& fileName) const;

private:
    const QString type_;
    const QString descriptionKey_;
    const QString description_;
};

// The registered filters, in the order they are offered.
const QList<const TExportFilter*>& ExportFilters();

// The filter of that type, letter case ignored; nullptr when there is none.
const TExportFilter* FindExportFilter(QStringView type);
