/*
 * Starts the template designer as a detached process and returns its process id, or warns the user
 * and returns 0 when it cannot be started.
 */
#include "DesignerLauncher.h"

#include "GeneratorCommand.h"
#include "TfrxResources.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

qint64 OpenInDesigner(QWidget* owner, const QString& templateFile)
{
    const QString designer =
        FindProgram(QCoreApplication::applicationDirPath(), QStringLiteral("taskvane-designer"));
    // A blank or whitespace-only template starts the designer with no file.
    const QStringList arguments =
        templateFile.trimmed().isEmpty() ? QStringList() : QStringList{templateFile};
    qint64 started = 0;
    // An empty path means FindProgram found nothing; it and a failed start get the same warning.
    if (designer.isEmpty() || !QProcess::startDetached(designer, arguments, {}, &started)) {
        QMessageBox::warning(owner, QCoreApplication::applicationName(),
                             Localize(QStringLiteral("qr1497"),
                                      QStringLiteral("Не удалось запустить дизайнер шаблонов "
                                                     "taskvane-designer")));
        return 0;
    }
    return started;
}
