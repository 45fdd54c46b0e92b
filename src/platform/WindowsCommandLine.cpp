#include "WindowsCommandLine.h"

QString QuoteWindowsArgument(const QString& argument)
{
    const bool needsQuotes = argument.isEmpty() || argument.contains(QLatin1Char(' ')) ||
                             argument.contains(QLatin1Char('\t')) || argument.contains(QLatin1Char('\n')) ||
                             argument.contains(QLatin1Char('\v')) || argument.contains(QLatin1Char('"'));
    if (!needsQuotes)
        return argument;
    // Backslashes are literal except before a quote: there 2n backslashes
    // stand for n, and 2n + 1 for n followed by a literal quote.
    QString quoted = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted += QString(2 * backslashes + 1, QLatin1Char('\\'));
        else
            quoted += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(2 * backslashes, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

QString BuildWindowsCommandLine(const QString& program, const QStringList& arguments)
{
    // The program name follows simpler rules: quotes only, no escapes.
    QString line = QLatin1Char('"') + program + QLatin1Char('"');
    for (const QString& argument : arguments)
        line += QLatin1Char(' ') + QuoteWindowsArgument(argument);
    return line;
}
