#include "ShowResult.h"

#include "Log.h"
#include "ProgramFolder.h"
#include "ReportForm.h"
#include "TfrxResources.h"

#include <QCoreApplication>
#include <QDir>
#include <exception>
#include <memory>

void ShowResult(const QString& caption)
{
    try {
        const QString fileName = QDir(ProgramFolder()).filePath(PreparedReportFileName);
        auto form = std::make_unique<TReportForm>();
        form->setWindowTitle(caption);
        form->LoadPreparedReport(fileName);
        form->showMaximized();
        // Windows still open when the program ends go with it.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form.get(),
                         &QObject::deleteLater);
        form.release();
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0697"), QStringLiteral("Ошибка при выводе отчета на экран")),
            QString::fromUtf8(error.what())));
    }
}
