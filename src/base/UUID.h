#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// A random (version 4) UUID.
class UUID final {
public:
    UUID() = default; // the nil UUID

    // A fresh version 4 UUID from the system's random source.
    static UUID random();
    // Parses the 36-character hyphenated form, in either case; none for anything else.
    static std::optional<UUID> parse(std::string_view text);

    // The lower-case hyphenated form.
    std::string toString() const;
    bool isNil() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace brimla
