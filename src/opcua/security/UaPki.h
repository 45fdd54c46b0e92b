#pragma once

#include "Clock.h"
#include "UaPkiFolder.h"

#include <QString>
#include <vector>

// The certificate store in the layout other OPC UA applications use:
//   own/certs/taskvane.der        the application instance certificate
//   own/private/taskvane.pem      its private key, readable by the user only
//   trusted/certs, trusted/crl    client certificates and CAs trusted, their CRLs
//   issuers/certs, issuers/crl    CAs that may sign clients' certificates
//   rejected/certs                refused certificates, for the administrator
// Certificates in trusted/, issuers/ and rejected/ are named by their thumbprint.
// The lists are read again only where their folders changed (see UaPkiFolder),
// so a store remembers what it read: one thread uses it at a time.
class UaPki {
public:
    // clock: the time on the file system's clock, which tells when a file has settled.
    explicit UaPki(QString root, const Clock& clock = TheSystemClock());

    const QString& Root() const { return root_; }
    QString OwnCertificatePath() const;
    QString OwnKeyPath() const;

    // Creates the folders that are missing; throws std::runtime_error.
    void CreateFolders() const;
    // The instance certificate and its key; nothing when there is none.
    // Throws std::runtime_error for files that are there but unusable.
    std::optional<UaKeyPair> LoadOwn() const;
    // A new instance certificate in place of the old one.
    UaKeyPair CreateOwn(const UaCertificateRequest& request) const;
    // The stored one, or a new one when none is stored (first start).
    // created tells which.
    UaKeyPair LoadOrCreateOwn(const UaCertificateRequest& request, bool* created = nullptr) const;

    enum class List { Trusted, Rejected, Issuers };
    std::vector<UaCertificate> Certificates(List list) const;
    // How many certificates a list holds, and whether it holds one.
    int Count(List list) const;
    bool Holds(List list, const QByteArray& thumbprint) const;
    // The CRLs of a list; rejected/ has none.
    std::vector<std::shared_ptr<X509_CRL>> Crls(List list) const;
    // Puts a certificate into a list and out of the other two lists.
    void Store(List list, const UaCertificate& certificate) const;
    // Finds a certificate of any list by its thumbprint (hex, any case) or by a
    // unique start of it.
    std::optional<UaCertificate> Find(const QString& thumbprint) const;
    // Takes the certificate out of every list; false when it was in none.
    bool Remove(const QByteArray& thumbprint) const;

private:
    QString Folder(List list) const;
    // The certificates of a list with the paths of their files, by thumbprint.
    const std::vector<UaPkiFolder::File>& Files(List list) const;

    QString root_;
    const Clock* clock_;
    mutable UaPkiFolder trusted_;
    mutable UaPkiFolder rejected_;
    mutable UaPkiFolder issuers_;
    mutable UaPkiFolder trustedCrls_;
    mutable UaPkiFolder issuerCrls_;
};

QString ThumbprintText(const QByteArray& thumbprint);

// What the server's instance certificate says: the application URI and this
// computer's host name, valid from now for five years.
UaCertificateRequest InstanceCertificateRequest(const QString& applicationUri,
                                                const QString& productName, SystemTimePoint now);
