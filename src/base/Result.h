#pragma once

// How an operation that crosses a module boundary reports failure: it returns a Result, which
// holds either its value or why it failed. Nothing across a boundary throws, returns a bare flag
// or leaves its reason in a "last error" to be read afterwards.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace brimla {

// Why an operation failed, in words fit for a log or an error message.
struct Error {
    std::string description;
    bool operator==(const Error&) const = default;
};

template <typename T, typename E = Error> class [[nodiscard]] Result final {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}
    // Anything an error can be made from, such as one alternative of an error that is a choice.
    template <typename Other>
    requires(!std::is_same_v<std::remove_cvref_t<Other>, E> && !std::is_convertible_v<Other, T> &&
             std::is_convertible_v<Other, E>) Result(Other&& error)
        : Result(E(std::forward<Other>(error)))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    // By value, so that `for (auto& x : f().value())` does not outlive the temporary it reads.
    T value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }
    T value_or(T fallback) && { return ok() ? std::get<0>(std::move(m_state)) : std::move(fallback); }
    // Only when !ok().
    const E& error() const { return std::get<1>(m_state); }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> m_state;
};

// An operation that has no value to give: it succeeded, or it failed for a reason.
template <typename E> class [[nodiscard]] Result<void, E> final {
public:
    static Result success() { return Result(); }
    Result(E error) : m_error(std::move(error)) {}
    template <typename Other>
    requires(!std::is_same_v<std::remove_cvref_t<Other>, E> && std::is_convertible_v<Other, E>)
        Result(Other&& error)
        : Result(E(std::forward<Other>(error)))
    {
    }

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    const E& error() const { return *m_error; }

    bool operator==(const Result&) const = default;

private:
    Result() = default;

    std::optional<E> m_error;
};

using Status = Result<void>;

} // namespace brimla
