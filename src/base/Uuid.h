#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// A random (version 4) UUID.
class Uuid final {
public:
    Uuid() = default; // the nil UUID

    // A fresh version 4 UUID from the system's random source.
    static Uuid random();
    // Parses the 36-character hyphenated form, in either case; none for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    // The lower-case hyphenated form.
    std::string toString() const;
    bool isNil() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace brimla
