#pragma once

#include "DateTime.h"

#include <QString>

// Who the server says it is.
struct UaServerConfig {
    QString endpointUrl = QStringLiteral("opc.tcp://127.0.0.1:4840");
    QString applicationUri = QStringLiteral("urn:taskvane:opcua");
    QString applicationName = QStringLiteral("Taskvane");
    QString productUri = QStringLiteral("urn:taskvane");
    QString productName = QStringLiteral("Taskvane");
    QString manufacturerName;
    QString softwareVersion;
    QString buildNumber;
    SystemTimePoint buildDate;
    // The namespace of the items (index 1).
    QString itemNamespaceUri = QStringLiteral("urn:taskvane:items");
};
