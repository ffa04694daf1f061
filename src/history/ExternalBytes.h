#pragma once

#include "base/Bytes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace brimla {

// A byte field kept apart from its record: whether it is present and how large it is are known
// from the record itself, and the bytes are read from the store only when first asked for, so
// listing records never loads image or rich-text payloads. Copies share what was loaded.
// Used on the main thread only, like the records that hold it.
class ExternalBytes final {
public:
    using Loader = std::function<std::optional<Bytes>()>;

    ExternalBytes() = default; // absent
    ExternalBytes(Bytes bytes);
    ExternalBytes(std::optional<Bytes> bytes);

    // Present bytes of a known size that `loader` reads from the store on first use.
    static ExternalBytes stored(std::size_t size, Loader loader);

    bool hasValue() const { return m_state != nullptr; }
    explicit operator bool() const { return hasValue(); }
    std::size_t size() const;
    // The bytes, loading them if needed; nullptr when absent or when the store could not read them.
    const Bytes* get() const;
    std::optional<Bytes> value() const;
    // True for bytes given by the program rather than read from the store: a save writes them.
    bool isAssigned() const { return m_state && !m_state->loader; }

private:
    struct State {
        std::size_t size = 0;
        Loader loader; // empty once assigned by the program
        std::optional<Bytes> bytes;
        bool loadAttempted = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace brimla
