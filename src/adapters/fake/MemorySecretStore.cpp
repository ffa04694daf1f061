/*
 * Secrets are kept in a mutex-guarded map, with switches that make every call fail or make lookups
 * wait. put and peek reach the map even while the store is failing.
 */
#include "adapters/fake/MemorySecretStore.h"

#include <thread>

namespace brimla {

namespace {
// The one error that every failing call returns.
const Error lockedStore{"the secret store is locked"};
}

Result<std::optional<std::string>> MemorySecretStore::lookup(std::string_view account)
{
    std::chrono::milliseconds delay;
    {
        const std::lock_guard lock(m_mutex);
        // A lookup is counted when it starts and again when it is answered, so a test can see one
        // still waiting in its delay.
        ++m_lookups;
        delay = m_answerDelay;
    }
    std::this_thread::sleep_for(delay); // unlocked: the store's other calls are not held up
    const std::lock_guard lock(m_mutex);
    ++m_answered;
    // Failure is checked after the delay, so setFailing during the wait decides the answer.
    if (m_failing)
        return lockedStore;
    if (auto it = m_secrets.find(account); it != m_secrets.end())
        return std::optional<std::string>(it->second);
    // An unknown account is a success with no secret, not an error.
    return std::optional<std::string>();
}

Status MemorySecretStore::store(std::string_view account, std::string_view secret)
{
    const std::lock_guard lock(m_mutex);
    if (m_failing)
        return lockedStore;
    m_secrets.insert_or_assign(std::string(account), std::string(secret));
    return Status::success();
}

Status MemorySecretStore::clear(std::string_view account)
{
    const std::lock_guard lock(m_mutex);
    if (m_failing)
        return lockedStore;
    // Clearing an account that holds nothing succeeds.
    if (auto it = m_secrets.find(account); it != m_secrets.end())
        m_secrets.erase(it);
    return Status::success();
}

void MemorySecretStore::setFailing(bool failing)
{
    const std::lock_guard lock(m_mutex);
    m_failing = failing;
}

void MemorySecretStore::put(std::string_view account, std::string_view secret)
{
    const std::lock_guard lock(m_mutex);
    // Ignores the failing switch, so a test can set up secrets while the store is failing.
    m_secrets.insert_or_assign(std::string(account), std::string(secret));
}

std::optional<std::string> MemorySecretStore::peek(std::string_view account) const
{
    const std::lock_guard lock(m_mutex);
    if (auto it = m_secrets.find(account); it != m_secrets.end())
        return it->second;
    return std::nullopt;
}

int MemorySecretStore::lookupCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_lookups;
}

void MemorySecretStore::setAnswerDelay(std::chrono::milliseconds delay)
{
    const std::lock_guard lock(m_mutex);
    m_answerDelay = delay;
}

int MemorySecretStore::answeredLookupCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_answered;
}

} // namespace brimla
