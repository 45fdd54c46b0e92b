#pragma once

#include "UaCertificateValidator.h"
#include "UaSecurityPolicy.h"
#include "UaUsers.h"

#include <functional>
#include <memory>

// One security policy and mode the server offers; policy null is None.
struct UaEndpointSecurity {
    const UaSecurityPolicy* policy = nullptr;
    UaSecurityMode mode = UaSecurityMode::None;
};

// Runs password checks away from the server's thread: a key derivation made
// slow on purpose must not hold up the network.
class UaPasswordChecks {
public:
    using Check = std::function<std::optional<UaUser>()>;
    using Answer = std::function<void(const std::optional<UaUser>&)>;

    virtual ~UaPasswordChecks() = default;
    // False, and neither runs, when too many checks wait already; else check
    // runs elsewhere and answer later on the server's thread.
    virtual bool Submit(Check check, Answer answer) = 0;
};

// What secure channels the server offers, and the certificates behind them.
// Without an instance certificate only None can be offered.
struct UaServerSecurity {
    std::shared_ptr<const UaKeyPair> own;
    std::shared_ptr<const UaPki> pki;
    std::vector<UaEndpointSecurity> endpoints{{nullptr, UaSecurityMode::None}};
    // The role of anonymous clients; none: anonymous logins are refused.
    std::optional<UaRole> anonymousRole = UaRole::Operate;
    // Checks a user name and password; none: no user logins. Passwords are
    // taken only when encrypted, so only on secured channels.
    std::function<std::optional<UaUser>(const QString& name, const QByteArray& password)> checkUser;
    // Where checkUser runs; none: at once, on the server's thread.
    std::shared_ptr<UaPasswordChecks> passwordChecks;

    // Every policy in both signed modes, and None when asked for.
    static std::vector<UaEndpointSecurity> AllEndpoints(bool withNone);
    // Secure by default: with a certificate every policy in SignAndEncrypt;
    // signing alone and None only when unencrypted access is allowed.
    static std::vector<UaEndpointSecurity> OfferedEndpoints(bool withCertificate,
                                                            bool allowUnencrypted);

    bool Offers(const QString& policyUri, UaSecurityMode mode) const;
    bool OffersPolicy(const QString& policyUri) const;
};
