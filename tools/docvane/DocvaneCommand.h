#pragma once

#include "ReportVariables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// What one run of the generator is asked to do.
struct TDocvaneCommand {
    enum class Mode {
        Run,     // build the report
        Check,   // list what the template leaves out, run nothing
        Convert, // write the template in our own format to `outputFile`
    };

    struct Export {
        QString type;     // an export filter's type
        QString fileName; // empty: the template's name with the type as extension
    };

    Mode mode = Mode::Run;
    QString templateFile;
    QString outputFile;
    bool silent = false;
    TReportVariables variables;
    std::optional<QString> printer; // set: print; empty: on the default printer
    QList<Export> exports;
};

// A command line the generator cannot follow.
class CommandLineError : public std::runtime_error {
public:
    explicit CommandLineError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Reads the arguments after the program name: the template, then the
// switches -csilent, -vName=Value, -cprint[:PRINTER] and
// -cexport:TYPE[:FILE], each a whole argument; or "--check TEMPLATE", or
// "--convert IN OUT". Throws CommandLineError.
TDocvaneCommand ParseDocvaneCommand(const QStringList& arguments);
