#pragma once

#include "FileStamp.h"
#include "UaCertificate.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

// One folder of the certificate store, read again only where it changed, so
// that a channel opening costs a listing of the folder, not a reading of it.
// Every look lists the folder and compares each file's size, modification
// and status-change times with those it had when it was read: an added,
// removed, renamed or rewritten file is seen at the next look. A file
// changed moments before it was read is read again at every look until it
// has settled, since a second change within the same tick of the file
// system's clock would leave its times as they were.
class UaPkiFolder {
public:
    enum class Content { Certificates, Crls };

    struct File {
        QString path;
        // A certificates folder's: the certificate and its thumbprint.
        std::optional<UaCertificate> certificate;
        QByteArray thumbprint;
        // A CRL folder's.
        std::shared_ptr<X509_CRL> crl;
    };

    UaPkiFolder(QString path, Content content);

    // The files that hold what the folder is for, as they are now: files
    // that hold something else are left out. Certificates are in the order
    // of their thumbprints. now: the time on the file system's clock.
    const std::vector<File>& Look(SystemTimePoint now);

    // How long after its last change a file counts as settled.
    static constexpr std::chrono::seconds SettleTime{2};

private:
    struct Read {
        FileStamp stamp;
        bool settled = false;
        // Nothing when the file holds nothing of use.
        std::optional<File> file;
    };

    Read ReadFile(const QString& path, const FileStamp& stamp, SystemTimePoint now) const;

    QString path_;
    Content content_;
    // By file name.
    std::map<QString, Read> read_;
    std::vector<File> files_;
};
