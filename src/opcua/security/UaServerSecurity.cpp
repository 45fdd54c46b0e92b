/*
 * Builds the policy and mode pairs a server can offer, and looks a requested pair up among the
 * configured endpoints. Policies are pointers into UaSecurityPolicy::All's static table, and None
 * is a null policy that is compared through NoneUri.
 */
#include "UaServerSecurity.h"

#include <algorithm>

std::vector<UaEndpointSecurity> UaServerSecurity::AllEndpoints(bool withNone)
{
    std::vector<UaEndpointSecurity> endpoints;
    for (const UaSecurityPolicy& policy : UaSecurityPolicy::All()) {
        // For each policy, SignAndEncrypt comes before Sign, in the table's order; None, when
        // asked for, comes last.
        endpoints.push_back({&policy, UaSecurityMode::SignAndEncrypt});
        endpoints.push_back({&policy, UaSecurityMode::Sign});
    }
    if (withNone)
        endpoints.push_back({nullptr, UaSecurityMode::None});
    return endpoints;
}

std::vector<UaEndpointSecurity> UaServerSecurity::OfferedEndpoints(bool withCertificate,
                                                                   bool allowUnencrypted)
{
    std::vector<UaEndpointSecurity> endpoints;
    if (withCertificate) {
        for (const UaEndpointSecurity& endpoint : AllEndpoints(false)) {
            if (endpoint.mode == UaSecurityMode::SignAndEncrypt || allowUnencrypted)
                endpoints.push_back(endpoint);
        }
    }
    if (allowUnencrypted)
        endpoints.push_back({nullptr, UaSecurityMode::None});
    return endpoints;
}

bool UaServerSecurity::Offers(const QString& policyUri, UaSecurityMode mode) const
{
    return std::any_of(endpoints.begin(), endpoints.end(), [&](const UaEndpointSecurity& e) {
        // A null policy stands for None, so a request naming NoneUri matches only endpoints
        // without a policy.
        return e.mode == mode &&
               (e.policy ? e.policy->uri : UaSecurityPolicy::NoneUri) == policyUri;
    });
}

bool UaServerSecurity::OffersPolicy(const QString& policyUri) const
{
    return std::any_of(endpoints.begin(), endpoints.end(), [&](const UaEndpointSecurity& e) {
        return (e.policy ? e.policy->uri : UaSecurityPolicy::NoneUri) == policyUri;
    });
}
