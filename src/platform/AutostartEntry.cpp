#include "AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <stdexcept>

namespace {

const QString DesktopEntryGroup = QStringLiteral("[Desktop Entry]");

std::runtime_error EntryError(const QString& what, const QString& fileName, const QString& why)
{
    return std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, fileName, why).toStdString());
}

// The escapes of the desktop entry "string" type, applied to a whole value.
QString EscapeString(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    if (escaped.startsWith(QLatin1Char(' ')))
        escaped.replace(0, 1, QStringLiteral("\\s"));
    return escaped;
}

QString UnescapeString(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        switch (value[++i].unicode()) {
        case u's':
            text += QLatin1Char(' ');
            break;
        case u'n':
            text += QLatin1Char('\n');
            break;
        case u't':
            text += QLatin1Char('\t');
            break;
        case u'r':
            text += QLatin1Char('\r');
            break;
        case u'\\':
            text += QLatin1Char('\\');
            break;
        default:
            text += c;
            text += value[i];
        }
    }
    return text;
}

bool NeedsQuotes(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

bool EscapedInQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
           c == QLatin1Char('\\');
}

// The value of one key of the [Desktop Entry] group, string escapes undone;
// nothing when the key is absent.
std::optional<QString> EntryValue(const QString& content, const QString& key)
{
    bool inEntryGroup = false;
    for (QString line : content.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == DesktopEntryGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntryGroup || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        return UnescapeString(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}

bool IsTrue(const std::optional<QString>& value)
{
    return value && value->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool IsFalse(const std::optional<QString>& value)
{
    return value && value->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString AutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString DesktopExecValue(const QStringList& command)
{
    QStringList arguments;
    for (const QString& argument : command) {
        QString quoted;
        if (NeedsQuotes(argument)) {
            quoted += QLatin1Char('"');
            for (const QChar c : argument) {
                if (EscapedInQuotes(c))
                    quoted += QLatin1Char('\\');
                quoted += c;
            }
            quoted += QLatin1Char('"');
        } else {
            quoted = argument;
        }
        arguments << quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    }
    return EscapeString(arguments.join(QLatin1Char(' ')));
}

QStringList DesktopExecArguments(const QString& exec)
{
    const QString command = UnescapeString(exec);
    QStringList arguments;
    qsizetype i = 0;
    const auto atSpace = [&] {
        return i < command.size() && command[i].isSpace();
    };
    while (true) {
        while (atSpace())
            ++i;
        if (i == command.size())
            return arguments;
        QString argument;
        bool quoted = false;
        for (; i < command.size() && (quoted || !command[i].isSpace()); ++i) {
            const QChar c = command[i];
            if (c == QLatin1Char('"')) {
                quoted = !quoted;
            } else if (quoted && c == QLatin1Char('\\') && i + 1 < command.size() &&
                       EscapedInQuotes(command[i + 1])) {
                argument += command[++i];
            } else if (c == QLatin1Char('%') && i + 1 < command.size() &&
                       command[i + 1] == QLatin1Char('%')) {
                argument += command[++i];
            } else {
                argument += c;
            }
        }
        arguments << argument;
    }
}

TAutostartEntry::TAutostartEntry(const QString& name, const QString& folder)
    : fileName_(QDir(folder).filePath(name.toLower() + QStringLiteral(".desktop")))
{}

QStringList TAutostartEntry::Command() const
{
    const QFileInfo info(fileName_);
    if (!info.exists())
        return {};
    if (!info.isFile())
        throw EntryError(QStringLiteral("Cannot read the autostart entry"), fileName_,
                         QStringLiteral("it is not a file"));
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EntryError(QStringLiteral("Cannot read the autostart entry"), fileName_,
                         file.errorString());
    const QString content = QString::fromUtf8(file.readAll());
    if (IsTrue(EntryValue(content, QStringLiteral("Hidden"))) ||
        IsFalse(EntryValue(content, QStringLiteral("X-GNOME-Autostart-enabled"))))
        return {};
    return DesktopExecArguments(EntryValue(content, QStringLiteral("Exec")).value_or(QString()));
}

bool TAutostartEntry::Starts(const QStringList& command) const
{
    return !command.isEmpty() && Command() == command;
}

void TAutostartEntry::Write(const QStringList& command) const
{
    const QString folder = QFileInfo(fileName_).absolutePath();
    if (!QDir().mkpath(folder))
        throw EntryError(QStringLiteral("Cannot create the autostart folder"), folder,
                         QStringLiteral("a file is in the way or access is denied"));
    const QString content = DesktopEntryGroup + QStringLiteral("\nType=Application\nName=") +
                            EscapeString(QFileInfo(command.value(0)).fileName()) +
                            QStringLiteral("\nExec=") + DesktopExecValue(command) +
                            QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit())
        throw EntryError(QStringLiteral("Cannot write the autostart entry"), fileName_,
                         file.errorString());
}

void TAutostartEntry::Remove() const
{
    const QFileInfo info(fileName_);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(fileName_);
    if (!file.remove())
        throw EntryError(QStringLiteral("Cannot remove the autostart entry"), fileName_,
                         file.errorString());
}
