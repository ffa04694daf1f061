#pragma once

#include "base/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// The user's secret store: one secret per account under the application's service
// ("com.brimla.clipboard"). May be called from any thread. Implementations never log or show a
// secret.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret stored for the account, or none when there is none.
    virtual Result<std::optional<std::string>> lookup(std::string_view account) = 0;
    // Stores the secret for the account, replacing any.
    virtual Status store(std::string_view account, std::string_view secret) = 0;
    // Removes the account's secret (none stored counts as removed).
    virtual Status clear(std::string_view account) = 0;
};

} // namespace brimla
