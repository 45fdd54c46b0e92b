// taskvane-designer [TEMPLATE]: the visual designer of report templates.

#include "ConnectionSettings.h"
#include "DesignerWindow.h"
#include "FileSettingsStore.h"
#include "Languages.h"
#include "QtTranslations.h"
#include "ReportSettings.h"
#include "TfrxResources.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("taskvane-designer"));
    QApplication::setDesktopFileName(QStringLiteral("taskvane-designer"));
    // The language is installed before the parser is built, so the description and help texts
    // below come out localized.
    InstallQtTranslations(QtTextsLocale(LoadLanguage()));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Localize(QStringLiteral("qr1419"), QStringLiteral("Дизайнер шаблонов отчётов Taskvane")));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("template"),
        Localize(QStringLiteral("qr1420"), QStringLiteral("шаблон, который открыть")),
        QStringLiteral("[TEMPLATE]"));
    // With --help, process() prints the help and exits before any window is created.
    parser.process(application);
    DesignerWindow window;
    // Tests that end the designer abruptly wait for a copy sooner than a minute.
    bool intervalGiven = false;
    // The variable only counts when it parses as an integer above zero; if it is unset, zero,
    // negative or not a number, the window keeps its own interval.
    const int autosaveMs =
        qEnvironmentVariableIntValue("TASKVANE_DESIGNER_AUTOSAVE_MS", &intervalGiven);
    if (intervalGiven && autosaveMs > 0)
        window.SetAutosaveInterval(std::chrono::milliseconds(autosaveMs));
    // Connection names are read now, but a connection's details are read from the user settings
    // only when the window calls the lambda with a name.
    window.SetDatabases(
        ConnectionNames(UserSettings()),
        [](const QString& name) { return ReadConnection(UserSettings(), name); },
        ReadReportLimits(UserSettings()));
    window.show();
    // Only the first positional argument is opened; any extra ones are ignored.
    if (!parser.positionalArguments().isEmpty())
        window.Open(parser.positionalArguments().first());
    else
        window.OfferLeftCopy();
    return QApplication::exec();
}
