#pragma once

#include <QString>
#include <QStringList>

// The command line that Windows' CommandLineToArgvW splits back into exactly
// these arguments, for starting a program there with an argument vector.
QString QuoteWindowsArgument(const QString& argument);
QString BuildWindowsCommandLine(const QString& program, const QStringList& arguments);
