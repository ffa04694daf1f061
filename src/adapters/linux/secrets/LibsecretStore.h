#pragma once

#include "platform/SecretStore.h"

namespace brimla {

// The Secret Service (gnome-keyring, KWallet, KeePassXC…) through libsecret: items of the schema
// "com.brimla.clipboard" with the attribute "account", in the default (login) collection.
// Blocking D-Bus calls; failures are logged with the account, never with a secret.
class LibsecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>> lookup(std::string_view account) override;
    Status store(std::string_view account, std::string_view secret) override;
    Status clear(std::string_view account) override;
};

} // namespace brimla
