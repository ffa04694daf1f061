#include "ai/Keychain.h"

#include "base/Text.h"

namespace brimla {

std::string Keychain::get(std::string_view account)
{
    std::uint64_t writesBefore = 0;
    {
        const std::lock_guard lock(m_cacheMutex);
        if (auto it = m_cache.find(account); it != m_cache.end())
            return it->second;
        writesBefore = m_writes;
    }
    const auto stored = m_store.lookup(account);
    if (!stored || !*stored || !text::isValidUTF8(**stored))
        return {};
    const std::lock_guard lock(m_cacheMutex);
    // A key set or removed while the store was read may be newer than what was read: not cached.
    if (m_writes == writesBefore)
        m_cache.insert_or_assign(std::string(account), **stored);
    return **stored;
}

void Keychain::set(std::string_view key, std::string_view account)
{
    (void)m_store.clear(account); // a failure shows as the old key still being read
    const std::string_view trimmed = text::trimSpacesAndNewlines(key);
    const bool stored = !trimmed.empty() && m_store.store(account, trimmed).ok();
    const std::lock_guard lock(m_cacheMutex);
    ++m_writes;
    if (stored) {
        m_cache.insert_or_assign(std::string(account), std::string(trimmed));
    } else if (auto it = m_cache.find(account); it != m_cache.end()) {
        m_cache.erase(it);
    }
}

} // namespace brimla
