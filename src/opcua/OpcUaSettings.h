#pragma once

#include "IpAddress.h"
#include "UaUsers.h"

#include <QString>
#include <optional>

class SettingsStore;

// Where the OPC UA server listens, from the settings store key
// "\Software\Taskvane\OpcUa": the value "EndpointUrl" (default
// opc.tcp://127.0.0.1:4840; its port is the port listened on) and the value
// "ListenAddress" (default 127.0.0.1: reachable from this computer only).
// Unencrypted access and anonymous logins are off unless the value
// "AllowNone" is "1" and the value "AllowAnonymous" names their role.
struct OpcUaSettings {
    QString endpointUrl;
    IpAddress listenAddress = IpAddress::LocalHost();
    quint16 port = 0;
    bool allowNone = false;
    std::optional<UaRole> anonymousRole;
    // Set when a stored value could not be used and its default was taken instead.
    QString problem;
};

extern const QString OpcUaSettingsKey;

OpcUaSettings ReadOpcUaSettings(const SettingsStore& settings);

// Why a text cannot serve as the value; empty when it can.
QString EndpointUrlProblem(const QString& endpointUrl);
QString ListenAddressProblem(const QString& listenAddress);
