/*
 * Holds a byte field that is given directly or read once through a loader. All copies share one
 * State, so the load and its result are shared too.
 */
#include "history/ExternalBytes.h"

namespace brimla {

ExternalBytes::ExternalBytes(Bytes bytes) : m_state(std::make_shared<State>())
{
    m_state->size = bytes.size();
    m_state->bytes = std::move(bytes);
    // Marked as attempted, so get() never calls the empty loader.
    m_state->loadAttempted = true;
}

ExternalBytes::ExternalBytes(std::optional<Bytes> bytes)
{
    // An empty optional leaves m_state null, which means absent.
    if (bytes)
        *this = ExternalBytes(std::move(*bytes));
}

ExternalBytes ExternalBytes::stored(std::size_t size, Loader loader)
{
    ExternalBytes result;
    result.m_state = std::make_shared<State>();
    result.m_state->size = size;
    result.m_state->loader = std::move(loader);
    return result;
}

std::size_t ExternalBytes::size() const
{
    return m_state ? m_state->size : 0;
}

const Bytes* ExternalBytes::get() const
{
    if (!m_state)
        return nullptr;
    if (!m_state->loadAttempted) {
        // Set before loading, so a failed read is not retried: later calls keep returning nullptr.
        m_state->loadAttempted = true;
        m_state->bytes = m_state->loader();
    }
    return m_state->bytes ? &*m_state->bytes : nullptr;
}

std::optional<Bytes> ExternalBytes::value() const
{
    if (const Bytes* bytes = get())
        return *bytes;
    return std::nullopt;
}

} // namespace brimla
