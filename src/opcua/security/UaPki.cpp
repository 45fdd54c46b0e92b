/*
 * Keeps the certificate store under root_: the server's own certificate and key, and the trusted,
 * rejected and issuers lists, whose certificates and CRLs are read through one UaPkiFolder cache
 * per folder. Files gives the cached list sorted by thumbprint; Holds searches it by binary
 * search, Find by prefix, and Remove by exact match across all three lists. Store removes before
 * writing, so a certificate sits in one list at a time. Failing to create, read or write throws
 * std::runtime_error.
 */
#include "UaPki.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <algorithm>
#include <stdexcept>

namespace {

// For files, read and write for the owner only; folders also need execute to be entered.
constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto OwnerFolder = OwnerOnly | QFileDevice::ExeOwner;

// Each folder CreateFolders makes; the list folders are the ones the constructor and Folder name.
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
    // QSaveFile writes to a temporary file and renames it on commit; permissions are set before
    // any byte is written.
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
    // Upper-case hex without separators, the form Find compares its input with.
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

UaPki::UaPki(QString root, const Clock& clock)
    : root_(std::move(root)), clock_(&clock),
      trusted_(QDir(root_).filePath(QStringLiteral("trusted/certs")),
               UaPkiFolder::Content::Certificates),
      rejected_(QDir(root_).filePath(QStringLiteral("rejected/certs")),
                UaPkiFolder::Content::Certificates),
      issuers_(QDir(root_).filePath(QStringLiteral("issuers/certs")),
               UaPkiFolder::Content::Certificates),
      trustedCrls_(QDir(root_).filePath(QStringLiteral("trusted/crl")), UaPkiFolder::Content::Crls),
      issuerCrls_(QDir(root_).filePath(QStringLiteral("issuers/crl")), UaPkiFolder::Content::Crls)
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
    // Only root_ is restricted; the subfolders keep what mkpath gives them.
    QFile::setPermissions(root_, OwnerFolder);
}

std::optional<UaKeyPair> UaPki::LoadOwn() const
{
    // Nothing only when both files are missing; when just one exists, ReadFile below throws.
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
    // Set from the load result before CreateOwn runs, so it tells which of the two paths returned.
    if (created)
        *created = !own;
    return own ? std::move(*own) : CreateOwn(request);
}

const std::vector<UaPkiFolder::File>& UaPki::Files(List list) const
{
    switch (list) {
    case List::Trusted:
        // Each call has the folder looked at again with the current time; the reference stays
        // valid until the next Look on the same folder.
        return trusted_.Look(clock_->Now());
    case List::Rejected:
        return rejected_.Look(clock_->Now());
    case List::Issuers:
        // The break falls through to the return below, so every path returns a list.
        break;
    }
    return issuers_.Look(clock_->Now());
}

std::vector<UaCertificate> UaPki::Certificates(List list) const
{
    std::vector<UaCertificate> result;
    for (const UaPkiFolder::File& file : Files(list))
        result.push_back(*file.certificate);
    return result;
}

int UaPki::Count(List list) const
{
    return static_cast<int>(Files(list).size());
}

bool UaPki::Holds(List list, const QByteArray& thumbprint) const
{
    const std::vector<UaPkiFolder::File>& files = Files(list);
    // A binary search works because Look sorts files by thumbprint with the same < comparison.
    const auto found =
        std::lower_bound(files.begin(), files.end(), thumbprint,
                         [](const UaPkiFolder::File& file, const QByteArray& wanted) {
                             return file.thumbprint < wanted;
                         });
    return found != files.end() && found->thumbprint == thumbprint;
}

std::vector<std::shared_ptr<X509_CRL>> UaPki::Crls(List list) const
{
    if (list == List::Rejected)
        return {};
    std::vector<std::shared_ptr<X509_CRL>> result;
    for (const UaPkiFolder::File& file :
         (list == List::Trusted ? trustedCrls_ : issuerCrls_).Look(clock_->Now()))
        result.push_back(file.crl);
    return result;
}

void UaPki::Store(List list, const UaCertificate& certificate) const
{
    CreateFolders();
    // Clears the thumbprint from all three lists, an older copy in the target list included,
    // before the new file is written.
    Remove(certificate.Thumbprint());
    WriteFile(
        QDir(Folder(list)).filePath(QStringLiteral("certs/") + FileName(certificate.Thumbprint())),
        certificate.Der());
}

std::optional<UaCertificate> UaPki::Find(const QString& thumbprint) const
{
    // Trimmed and upper-cased to match ThumbprintText; an empty string would prefix every
    // thumbprint, so it finds nothing.
    const QString wanted = thumbprint.trimmed().toUpper();
    if (wanted.isEmpty())
        return std::nullopt;
    std::optional<UaCertificate> found;
    for (List list : {List::Trusted, List::Rejected, List::Issuers}) {
        for (const UaPkiFolder::File& file : Files(list)) {
            // The same thumbprint met again in another list keeps the match. Example: AB fits
            // AB12… and AB34…, so it returns nothing.
            if (!ThumbprintText(file.thumbprint).startsWith(wanted))
                continue;
            // A start that fits two certificates names neither.
            if (found && found->Thumbprint() != file.thumbprint)
                return std::nullopt;
            found = file.certificate;
        }
    }
    return found;
}

bool UaPki::Remove(const QByteArray& thumbprint) const
{
    bool removed = false;
    for (List list : {List::Trusted, List::Rejected, List::Issuers}) {
        for (const UaPkiFolder::File& file : Files(list)) {
            // Every copy in every list is tried; true if at least one file went.
            if (file.thumbprint == thumbprint && QFile::remove(file.path))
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
