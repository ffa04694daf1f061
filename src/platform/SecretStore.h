#pragma once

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

    // The secret stored for the account; none when there is none or it could not be read.
    virtual std::optional<std::string> lookup(std::string_view account) = 0;
    // Stores the secret for the account, replacing any; false when it could not be stored.
    virtual bool store(std::string_view account, std::string_view secret) = 0;
    // Removes the account's secret; false when it could not be removed (none stored counts as
    // removed).
    virtual bool clear(std::string_view account) = 0;
};

} // namespace brimla
