/*
 * Carries out the opc cert verbs on the OPC UA certificate store through UaPki.
 * OpcCertificateCommand first checks the argument count (one for show, renew and list, two for
 * trust, reject and remove) and then dispatches. Named looks a certificate up by its thumbprint,
 * FileOrNamed also accepts a file, and Describe and List print a certificate's fields. UsageError
 * and CommandFailure pass through unchanged, while any other std::runtime_error from the store
 * becomes a CommandFailure.
 */
#include "OpcCertificateCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "Clock.h"
#include "UaPki.h"
#include "UaServerConfig.h"

#include <QDateTime>
#include <QFile>
#include <openssl/pem.h>

namespace {

const QString Usage = QStringLiteral(
    "usage: taskvane-admin opc cert show|renew|list|trust THUMBPRINT-or-FILE|reject THUMBPRINT|"
    "remove THUMBPRINT");

// A running Taskvane checks the client's certificate against the folders at every connection.
const QString UsedAtTheNextConnection =
    QStringLiteral("Taskvane uses this from the client's next connection; connections already "
                   "open stay\n");

// Prints in ISO form, in UTC and at whole seconds.
QString TimeText(SystemTimePoint time)
{
    return QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(time), Qt::UTC)
        .toString(Qt::ISODate);
}

void Describe(const UaCertificate& certificate, AdminConsole& console)
{
    console.out << QStringLiteral("Thumbprint: ") << ThumbprintText(certificate.Thumbprint())
                << '\n'
                << QStringLiteral("Subject: ") << certificate.Subject() << '\n'
                << QStringLiteral("Application URI: ")
                << certificate.Uris().join(QStringLiteral(", ")) << '\n'
                << QStringLiteral("Host names: ")
                << certificate.DnsNames().join(QStringLiteral(", ")) << '\n'
                << QStringLiteral("Valid: ") << TimeText(certificate.NotBefore())
                << QStringLiteral(" to ") << TimeText(certificate.NotAfter()) << '\n'
                << QStringLiteral("Key: RSA ") << certificate.KeyBits()
                << QStringLiteral(" bits\n");
}

// An empty result from Find becomes a CommandFailure that names the store's root and the
// thumbprint asked for.
UaCertificate Named(const UaPki& pki, const QString& thumbprint)
{
    std::optional<UaCertificate> certificate = pki.Find(thumbprint);
    if (!certificate)
        throw CommandFailure(QStringLiteral("no single certificate in %1 has the thumbprint \"%2\"")
                                 .arg(pki.Root(), thumbprint));
    return std::move(*certificate);
}

// A certificate file (DER or PEM), else one of the store by its thumbprint.
UaCertificate FileOrNamed(const UaPki& pki, const QString& argument)
{
    // A path that exists is read as a file; anything else is taken as a thumbprint, so a mistyped
    // file name is reported as an unknown thumbprint.
    QFile file(argument);
    if (!file.exists())
        return Named(pki, argument);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandFailure(
            QStringLiteral("cannot read %1: %2").arg(argument, file.errorString()));
    QByteArray bytes = file.readAll();
    // PEM is recognised by its leading armour line and turned into DER through OpenSSL, so FromDer
    // only ever sees DER. A PEM that fails to parse or encode leaves bytes empty, which FromDer
    // then refuses. The buffer i2d_X509 allocates is freed in every case; OPENSSL_free accepts
    // null.
    if (bytes.startsWith("-----BEGIN")) {
        BioPtr bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
        X509Ptr x509(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        unsigned char* der = nullptr;
        const int size = x509 ? i2d_X509(x509.get(), &der) : 0;
        bytes = size > 0 ? QByteArray(reinterpret_cast<const char*>(der), size) : QByteArray();
        OPENSSL_free(der);
    }
    std::optional<UaCertificate> certificate = UaCertificate::FromDer(bytes);
    if (!certificate)
        throw CommandFailure(QStringLiteral("%1 holds no DER or PEM certificate").arg(argument));
    return std::move(*certificate);
}

void List(const UaPki& pki, AdminConsole& console)
{
    // The lists print in this order: trusted, issuer, rejected. Each line is tab-separated, with
    // the list's name first and the expiry last.
    const std::pair<UaPki::List, const char*> lists[] = {
        {UaPki::List::Trusted, "trusted"},
        {UaPki::List::Issuers, "issuer"},
        {UaPki::List::Rejected, "rejected"},
    };
    for (const auto& [list, name] : lists) {
        for (const UaCertificate& certificate : pki.Certificates(list)) {
            console.out << QLatin1String(name) << '\t' << ThumbprintText(certificate.Thumbprint())
                        << '\t' << certificate.Subject() << '\t'
                        << certificate.Uris().join(QStringLiteral(", ")) << '\t'
                        << TimeText(certificate.NotAfter()) << '\n';
        }
    }
}

} // namespace

void OpcCertificateCommand(const QStringList& arguments, const UaPki& pki, AdminConsole& console)
{
    const QString verb = arguments.value(0);
    // Only these three verbs take a second argument. Any other verb, unknown ones included, must
    // stand alone, so "opc cert foo bar" fails on the count before it can reach the last
    // UsageError.
    const bool takesOne = verb == QLatin1String("trust") || verb == QLatin1String("reject") ||
                          verb == QLatin1String("remove");
    if (arguments.size() != (takesOne ? 2 : 1))
        throw UsageError(Usage);
    try {
        if (verb == QLatin1String("show")) {
            // show needs an instance key pair that already exists; it never creates one.
            const std::optional<UaKeyPair> own = pki.LoadOwn();
            if (!own)
                throw CommandFailure(
                    QStringLiteral("%1 holds no instance certificate yet; Taskvane "
                                   "creates it at its next start")
                        .arg(pki.Root()));
            Describe(own->certificate, console);
            console.out << QStringLiteral("File: ") << pki.OwnCertificatePath() << '\n';
        } else if (verb == QLatin1String("renew")) {
            // renew builds a new instance certificate request from the server configuration's
            // application URI and product name, valid from now, and prints the certificate that
            // CreateOwn gives back.
            const UaServerConfig identity;
            Describe(pki.CreateOwn(InstanceCertificateRequest(identity.applicationUri,
                                                              identity.productName,
                                                              TheSystemClock().Now()))
                         .certificate,
                     console);
            console.Warn(QStringLiteral("Taskvane uses the new certificate from its next start; "
                                        "clients that trust the old one must trust this one"));
        } else if (verb == QLatin1String("list")) {
            List(pki, console);
        } else if (verb == QLatin1String("trust")) {
            // Only trust accepts a file as well as a thumbprint; reject and remove need a
            // certificate that is already in the store.
            pki.Store(UaPki::List::Trusted, FileOrNamed(pki, arguments[1]));
            console.out << UsedAtTheNextConnection;
        } else if (verb == QLatin1String("reject")) {
            pki.Store(UaPki::List::Rejected, Named(pki, arguments[1]));
            console.out << UsedAtTheNextConnection;
        } else if (verb == QLatin1String("remove")) {
            // Removes by the thumbprint of the certificate that Named found, so an unknown
            // thumbprint fails before anything is removed.
            pki.Remove(Named(pki, arguments[1]).Thumbprint());
            console.out << UsedAtTheNextConnection;
        } else {
            throw UsageError(Usage);
        }
    } catch (const UsageError&) {
        throw;
    } catch (const CommandFailure&) {
        throw;
    } catch (const std::runtime_error& error) {
        // The store's own errors: a file that cannot be read or written.
        throw CommandFailure(QString::fromUtf8(error.what()));
    }
}
