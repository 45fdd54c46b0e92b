#pragma once

#include <QStringList>

struct AdminConsole;
class UaPki;

// The commands on the OPC UA server's certificate store (pki/ in the program
// folder): "show" and "renew" the instance certificate; "list" the trusted,
// issuer and rejected certificates; "trust" one (a rejected one by its
// thumbprint, or a DER or PEM file), "reject" or "remove" one. Throw
// UsageError for a wrong command line, CommandFailure when the work fails.
void OpcCertificateCommand(const QStringList& arguments, const UaPki& pki, AdminConsole& console);
