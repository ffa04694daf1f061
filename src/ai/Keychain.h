#pragma once

#include "platform/SecretStore.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace brimla {

// The API keys, one per account, in the user's secret store, with a cache of this keychain's own
// in front of it: a key found in the store is read from it once. The absence of a key is never
// cached, even when this keychain removed it: an account without a key is asked about again each
// time, so a key stored meanwhile by another process (the command-line tool) is seen at the next
// call. Safe to call from any thread; the store is called outside the lock, and can block.
class Keychain final {
public:
    explicit Keychain(SecretStore& store) : m_store(store) {}
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // The stored key, or the empty string. A failed read is not cached, so the next call asks
    // the store again.
    std::string get(std::string_view account);
    // Stores the key trimmed of white space and line breaks, replacing the old one; a blank key
    // deletes it and forgets it. Failures are not reported: a failed write leaves nothing cached.
    void set(std::string_view key, std::string_view account);

private:
    SecretStore& m_store;
    std::mutex m_cacheMutex;
    std::map<std::string, std::string, std::less<>> m_cache;
    std::uint64_t m_writes = 0; // sets finished, so that a read that overlapped one is not cached
};

} // namespace brimla
