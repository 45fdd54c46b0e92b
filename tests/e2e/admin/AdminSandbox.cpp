/*
 * Runs the real admin binary against a private temporary directory. The constructor creates
 * program/, and Run points TASKVANE_HOME at it and XDG_CONFIG_HOME at config/, so the tool's
 * settings end up where Settings opens them. The helpers below build windows-1251 configuration
 * documents from report elements, and WriteConfiguration encrypts them.
 */
#include "AdminSandbox.h"

#include "Crypter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <vector>

AdminSandbox::AdminSandbox()
{
    QDir(root_.path()).mkpath(QStringLiteral("program"));
}

FileSettingsStore AdminSandbox::Settings() const
{
    // This path has to match where the tool puts its store once XDG_CONFIG_HOME is set to config/.
    return FileSettingsStore(Path(QStringLiteral("config/taskvane/registry")));
}

AdminRun AdminSandbox::Run(const QStringList& arguments, const QByteArray& input,
                           const QString& timeZone) const
{
    QProcess admin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TASKVANE_HOME"), ProgramFolder());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
    // A fixed TZ keeps time output reproducible, whatever zone the test machine uses.
    environment.insert(QStringLiteral("TZ"), timeZone);
    admin.setProcessEnvironment(environment);
    // The working directory is the sandbox root, so relative paths in arguments resolve inside it.
    admin.setWorkingDirectory(root_.path());
    admin.start(QStringLiteral(ADMIN_BINARY), arguments);
    admin.write(input);
    // Closing the write channel gives the tool end-of-file. Without it, a tool reading standard
    // input would wait until the 30-second timeout.
    admin.closeWriteChannel();
    EXPECT_TRUE(admin.waitForFinished(30000)) << "taskvane-admin did not end by itself";
    AdminRun run;
    // A crash or a kill yields -1 instead of whatever exitCode holds, matching AdminRun's
    // convention.
    run.exitCode = admin.exitStatus() == QProcess::NormalExit ? admin.exitCode() : -1;
    run.out = QString::fromUtf8(admin.readAllStandardOutput());
    run.errorLines =
        QString::fromUtf8(admin.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

void AdminSandbox::WriteFile(const QString& name, const QByteArray& content) const
{
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(content);
}

QByteArray AdminSandbox::ReadFile(const QString& name) const
{
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void AdminSandbox::WriteConfiguration(const QString& name, const QByteArray& document) const
{
    SaveCryptedXml(document, Path(name), DefaultCipherKey());
}

QString
ReportElement(std::initializer_list<std::pair<const char*, std::optional<QString>>> attributes,
              const QString& children)
{
    // These are the defaults. A given attribute replaces an entry of the same name, a name not in
    // this list is ignored, and std::nullopt leaves the attribute out of the element.
    std::vector<std::pair<QString, std::optional<QString>>> all{
        {"name", "Задача"},
        {"path", "report.fr3"},
        {"interval", "1"},
        {"period", "1"},
        {"day", "1"},
        {"month", "1"},
        {"year", "2014"},
        {"hour", "0"},
        {"minute", "0"},
        {"second", "0"},
        {"waittime", "60"},
        {"print", "False"},
        {"printer", ""},
        {"export", "False"},
        {"exporttype", "0"},
        {"exportpath", ""},
        {"showreport", "False"},
    };
    for (const auto& [name, value] : attributes) {
        for (auto& entry : all) {
            if (entry.first == QLatin1String(name))
                entry.second = value;
        }
    }
    QString element = QStringLiteral("<report");
    for (const auto& [name, value] : all) {
        if (value)
            element += QStringLiteral(" %1=\"%2\"").arg(name, *value);
    }
    // With no children the element is self-closing; otherwise the children sit between an opening
    // and a closing tag.
    return children.isEmpty() ? element + QStringLiteral("/>")
                              : element + u'>' + children + QStringLiteral("</report>");
}

QByteArray ConfigurationText(const QString& rootContent)
{
    // The declaration names windows-1251 to match the encoding Windows1251 applies to the whole
    // text.
    return Windows1251(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>") +
        rootContent + QStringLiteral("</root>"));
}

QByteArray Windows1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}
