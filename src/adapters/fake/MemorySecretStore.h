#pragma once

#include "platform/SecretStore.h"

#include <chrono>
#include <map>
#include <mutex>

namespace brimla {

// Secrets held in memory, for tests, with switches that make the store fail or answer slowly and
// counts of the look-ups that reached it and that it answered.
class MemorySecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>> lookup(std::string_view account) override;
    Status store(std::string_view account, std::string_view secret) override;
    Status clear(std::string_view account) override;

    // While set, every call fails as an unavailable store would.
    void setFailing(bool failing);
    // Puts a secret in place as another program would, bypassing the failure switch.
    void put(std::string_view account, std::string_view secret);
    // What is stored for the account, without counting a look-up.
    std::optional<std::string> peek(std::string_view account) const;
    int lookupCount() const;
    // Each look-up answers only after this long, as a keyring asking for its password would.
    void setAnswerDelay(std::chrono::milliseconds delay);
    int answeredLookupCount() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_secrets;
    bool m_failing = false;
    int m_lookups = 0;
    int m_answered = 0;
    std::chrono::milliseconds m_answerDelay{0};
};

} // namespace brimla
