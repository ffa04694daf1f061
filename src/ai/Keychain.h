#pragma once

#include "platform/SecretStore.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace brimla {

// The API keys, one per account, in the user's secret store, with a cache of this keychain's own
// in front of it: a key found in the store is read from it once. An account without a key is
// asked about again each time, so a key stored meanwhile by another process is seen, unless this
// keychain cleared the key itself, which it remembers as an empty string. Safe to call from any
// thread; the store is called outside the lock.
class Keychain final {
public:
    explicit Keychain(SecretStore& store) : m_store(store) {}
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // The stored key, or the empty string. A failed read is not cached, so the next call asks
    // the store again.
    std::string get(std::string_view account);
    // Stores the key trimmed of white space and line breaks, replacing the old one; a blank key
    // deletes it. Failures are not reported: a failed write leaves nothing cached.
    void set(std::string_view key, std::string_view account);

private:
    SecretStore& m_store;
    std::mutex m_cacheMutex;
    std::map<std::string, std::string, std::less<>> m_cache;
};

} // namespace brimla
