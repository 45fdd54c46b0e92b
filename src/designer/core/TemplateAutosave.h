#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Copies of templates with unsaved changes, kept in a folder of their own so
// that a designer that ends without saving (a crash, a killed session)
// leaves them to be offered back. A template is known by its file's absolute
// path; a new one that has no file yet by none.
class TemplateAutosave {
public:
    explicit TemplateAutosave(QString folder);

    // Replaces the template's copy once it is all written; readable by its owner only.
    // Throws ReportError naming the copy.
    void Write(const QString& templateFile, const QByteArray& xml) const;
    // The copy left of the template, where it differs from the file.
    std::optional<QByteArray> Left(const QString& templateFile) const;
    void Remove(const QString& templateFile) const;

    QString CopyOf(const QString& templateFile) const;

private:
    QString folder_;
};
