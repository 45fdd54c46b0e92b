#include "UaPki.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <stdexcept>

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto OwnerFolder = OwnerOnly | QFileDevice::ExeOwner;

const char* const Folders[] = {"own/certs",     "own/private", "trusted/certs", "trusted/crl",
                               "issuers/certs", "issuers/crl", "rejected/certs"};

[[noreturn]] void Fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Written whole or not at all, never readable by others, not even for a moment.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly) ||
        file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QString FileName(const QByteArray& thumbprint)
{
    return ThumbprintText(thumbprint) + QStringLiteral(".der");
}

} // namespace

QString ThumbprintText(const QByteArray& thumbprint)
{
    return QString::fromLatin1(thumbprint.toHex().toUpper());
}

UaCertificateRequest InstanceCertificateRequest(const QString& applicationUri,
                                                const QString& productName, SystemTimePoint now)
{
    UaCertificateRequest request;
    request.applicationUri = applicationUri;
    request.hostName = QSysInfo::machineHostName();
    request.applicationName = productName + u'@' + request.hostName;
    request.notBefore = now;
    return request;
}

UaPki::UaPki(QString root) : root_(std::move(root))
{}

QString UaPki::OwnCertificatePath() const
{
    return QDir(root_).filePath(QStringLiteral("own/certs/taskvane.der"));
}

QString UaPki::OwnKeyPath() const
{
    return QDir(root_).filePath(QStringLiteral("own/private/taskvane.pem"));
}

void UaPki::CreateFolders() const
{
    for (const char* folder : Folders) {
        const QString path = QDir(root_).filePath(QLatin1String(folder));
        if (!QDir().mkpath(path))
            Fail(QStringLiteral("cannot create %1").arg(path));
    }
    QFile::setPermissions(root_, OwnerFolder);
}

std::optional<UaKeyPair> UaPki::LoadOwn() const
{
    if (!QFile::exists(OwnCertificatePath()) && !QFile::exists(OwnKeyPath()))
        return std::nullopt;
    std::optional<UaCertificate> certificate =
        UaCertificate::FromDer(ReadFile(OwnCertificatePath()));
    if (!certificate)
        Fail(QStringLiteral("%1 is no DER certificate").arg(OwnCertificatePath()));
    EvpPkeyPtr key = PrivateKeyFromPem(ReadFile(OwnKeyPath()));
    if (!KeyMatches(*certificate, key.get()))
        Fail(QStringLiteral("%1 is not the key of %2").arg(OwnKeyPath(), OwnCertificatePath()));
    return UaKeyPair{std::move(*certificate), std::move(key)};
}

UaKeyPair UaPki::CreateOwn(const UaCertificateRequest& request) const
{
    CreateFolders();
    UaKeyPair pair = CreateSelfSignedCertificate(request);
    // The key first: a certificate without its key would not load.
    WriteFile(OwnKeyPath(), PrivateKeyToPem(pair.privateKey.get()));
    WriteFile(OwnCertificatePath(), pair.certificate.Der());
    return pair;
}

UaKeyPair UaPki::LoadOrCreateOwn(const UaCertificateRequest& request, bool* created) const
{
    CreateFolders();
    std::optional<UaKeyPair> own = LoadOwn();
    if (created)
        *created = !own;
    return own ? std::move(*own) : CreateOwn(request);
}

std::vector<std::pair<QString, UaCertificate>> UaPki::Files(List list) const
{
    std::vector<std::pair<QString, UaCertificate>> result;
    QDirIterator files(QDir(Folder(list)).filePath(QStringLiteral("certs")), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (std::optional<UaCertificate> certificate = UaCertificate::FromDer(file.readAll()))
            result.emplace_back(file.fileName(), std::move(*certificate));
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return a.second.Thumbprint() < b.second.Thumbprint();
    });
    return result;
}

std::vector<UaCertificate> UaPki::Certificates(List list) const
{
    std::vector<UaCertificate> result;
    for (auto& [path, certificate] : Files(list))
        result.push_back(std::move(certificate));
    return result;
}

std::vector<QByteArray> UaPki::Crls(List list) const
{
    std::vector<QByteArray> result;
    QDirIterator files(QDir(Folder(list)).filePath(QStringLiteral("crl")), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            result.push_back(file.readAll());
    }
    return result;
}

void UaPki::Store(List list, const UaCertificate& certificate) const
{
    CreateFolders();
    Remove(certificate.Thumbprint());
    WriteFile(
        QDir(Folder(list)).filePath(QStringLiteral("certs/") + FileName(certificate.Thumbprint())),
        certificate.Der());
}

std::optional<UaCertificate> UaPki::Find(const QString& thumbprint) const
{
    const QString wanted = thumbprint.trimmed().toUpper();
    if (wanted.isEmpty())
        return std::nullopt;
    std::optional<UaCertificate> found;
    for (List list : {List::Trusted, List::Rejected, List::Issuers}) {
        for (UaCertificate& certificate : Certificates(list)) {
            if (!ThumbprintText(certificate.Thumbprint()).startsWith(wanted))
                continue;
            // A start that fits two certificates names neither.
            if (found && found->Thumbprint() != certificate.Thumbprint())
                return std::nullopt;
            found = std::move(certificate);
        }
    }
    return found;
}

bool UaPki::Remove(const QByteArray& thumbprint) const
{
    bool removed = false;
    for (List list : {List::Trusted, List::Rejected, List::Issuers}) {
        for (const auto& [path, certificate] : Files(list)) {
            if (certificate.Thumbprint() == thumbprint && QFile::remove(path))
                removed = true;
        }
    }
    return removed;
}

QString UaPki::Folder(List list) const
{
    switch (list) {
    case List::Trusted:
        return QDir(root_).filePath(QStringLiteral("trusted"));
    case List::Rejected:
        return QDir(root_).filePath(QStringLiteral("rejected"));
    case List::Issuers:
        break;
    }
    return QDir(root_).filePath(QStringLiteral("issuers"));
}
