#pragma once

#include "UaCertificateValidator.h"
#include "UaSecurityPolicy.h"

#include <memory>

// One security policy and mode the server offers; policy null is None.
struct UaEndpointSecurity {
    const UaSecurityPolicy* policy = nullptr;
    UaSecurityMode mode = UaSecurityMode::None;
};

// What secure channels the server offers, and the certificates behind them.
// Without an instance certificate only None can be offered.
struct UaServerSecurity {
    std::shared_ptr<const UaKeyPair> own;
    std::shared_ptr<const UaPki> pki;
    std::vector<UaEndpointSecurity> endpoints{{nullptr, UaSecurityMode::None}};

    // Every policy in both signed modes, and None when asked for.
    static std::vector<UaEndpointSecurity> AllEndpoints(bool withNone);

    bool Offers(const QString& policyUri, UaSecurityMode mode) const;
    bool OffersPolicy(const QString& policyUri) const;
};
