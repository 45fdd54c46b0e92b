#include "QtPrinters.h"
#include "WindowsCommandLine.h"

#include <gtest/gtest.h>

namespace {

// How CommandLineToArgvW splits the arguments after the program name.
QStringList SplitLikeWindows(const QString& line)
{
    QStringList arguments;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
            ++i;
        if (i >= line.size())
            break;
        QString argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t')))) {
            qsizetype backslashes = 0;
            while (i < line.size() && line[i] == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == QLatin1Char('"')) {
                argument += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2) {
                    argument += QLatin1Char('"');
                } else if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    argument += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument += QString(backslashes, QLatin1Char('\\'));
                if (i < line.size() && (quoted || (line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t'))))
                    argument += line[i++];
            }
        }
        arguments << argument;
    }
    return arguments;
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(QuoteWindowsArgument(QStringLiteral("-csilent")), QStringLiteral("-csilent"));
    EXPECT_EQ(QuoteWindowsArgument(QStringLiteral("C:\\R\\a.fr3")), QStringLiteral("C:\\R\\a.fr3"));
    EXPECT_EQ(QuoteWindowsArgument(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(QuoteWindowsArgument(QStringLiteral("a b")), QStringLiteral("\"a b\""));
    EXPECT_EQ(QuoteWindowsArgument(QStringLiteral("a\"b")), QStringLiteral("\"a\\\"b\""));
    EXPECT_EQ(QuoteWindowsArgument(QStringLiteral("C:\\a b\\")), QStringLiteral("\"C:\\a b\\\\\""));
}

TEST(WindowsCommandLine, SplitsBackIntoTheSameArguments)
{
    const QStringList arguments = {
        QStringLiteral("C:\\Reports\\daily report.fr3"), QStringLiteral("-csilent"),
        QStringLiteral("-vText=say \"hi\""), QStringLiteral("-vPath=C:\\out dir\\"),
        QStringLiteral("\\\\server\\share\\\"x\""), QString(), QStringLiteral("tab\there"),
        QStringLiteral("-cprint:HP \"Floor 2\""), QStringLiteral("-vДата=01.03.2026"),
    };
    const QString line = BuildWindowsCommandLine(QStringLiteral("C:\\Program Files\\Docvane.exe"), arguments);
    EXPECT_TRUE(line.startsWith(QStringLiteral("\"C:\\Program Files\\Docvane.exe\" ")));
    const qsizetype afterProgram = line.indexOf(QLatin1Char('"'), 1) + 1;
    EXPECT_EQ(SplitLikeWindows(line.mid(afterProgram)), arguments);
}

} // namespace
