#pragma once

#include <QString>
#include <QStringList>

// Where the program folder came from; the admin tool prints it.
enum class ProgramFolderSource {
    Environment, // $TASKVANE_HOME (also set by the command-line option)
    Executable,  // a portable copy: the executable's own folder
    UserData,    // an installed copy: $XDG_DATA_HOME/taskvane
};

struct ProgramFolderChoice {
    QString folder; // absolute, without a trailing separator
    ProgramFolderSource source;
};

// What the choice depends on, so that tests can give every case.
struct ProgramFolderInputs {
    QString taskvaneHome;     // $TASKVANE_HOME
    QString executableFolder; // the folder of the running executable
    QString dataHome;         // $XDG_DATA_HOME
    QString homeFolder;       // the user's home, for the default data home
};

// The folder that holds the configuration, the language files, "logs" and the
// prepared report: $TASKVANE_HOME when set; else the executable's folder when
// it holds a configuration ("taskvane.cr"), or when it is writable and not the
// "bin" folder of an installation (one with "../share/taskvane" beside it);
// else $XDG_DATA_HOME/taskvane (~/.local/share/taskvane by default). Checks
// the file system but changes nothing.
ProgramFolderChoice ChooseProgramFolder(const ProgramFolderInputs& inputs);

// ChooseProgramFolder, and the user data folder created (readable by the
// user only) when it does not exist yet.
ProgramFolderChoice PrepareProgramFolder(const ProgramFolderInputs& inputs);

// The prepared choice for the running process.
ProgramFolderChoice ProgramFolderOfProcess();
QString ProgramFolder();

// The prepared report the report generator leaves in the program folder for
// the preview.
inline const QString PreparedReportFileName = QStringLiteral("taskvane.fp3");

// The command-line option that names the program folder.
inline constexpr char ProgramFolderOptionName[] = "--program-folder";
// Takes "--program-folder DIR" or "--program-folder=DIR" out of the arguments
// and puts the folder, made absolute, into $TASKVANE_HOME, so that the report
// generator started by the program uses the same folder. Returns the
// remaining arguments. Throws std::invalid_argument when the option lacks its
// folder.
QStringList ApplyProgramFolderOption(const QStringList& arguments);

// Full path of the running executable.
QString ExecutablePath();
