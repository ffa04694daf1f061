/*
 * Creates, parses and prints 16-byte UUIDs. random fills the bytes from getrandom, falling back to
 * /dev/urandom, then stamps the version and variant bits. parse and toString convert between the
 * bytes and the 36-character 8-4-4-4-12 hyphenated text. isNil compares against a
 * default-constructed value.
 */
#include "base/UUID.h"

#include "base/Text.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <sys/random.h>

namespace brimla {

namespace {

// getrandom(2) may be missing from an old kernel; /dev/urandom is the same source.
void fillRandom(std::uint8_t* buffer, std::size_t size)
{
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so this loops; a signal interruption (EINTR) is
    // retried, and any other error or a zero return stops the loop and leaves the buffer to
    // /dev/urandom.
    while (filled < size) {
        const ssize_t got = getrandom(buffer + filled, size - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (filled == size)
        return;

    // The fallback reads the whole buffer again from its start.
    std::FILE* file = std::fopen("/dev/urandom", "rb");
    if (!file)
        throw std::runtime_error("no source of random bytes");
    const std::size_t read = std::fread(buffer, 1, size, file);
    std::fclose(file);
    if (read != size)
        throw std::runtime_error("cannot read random bytes");
}

bool isHyphenPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

UUID UUID::random()
{
    UUID uuid;
    fillRandom(uuid.m_bytes.data(), uuid.m_bytes.size());
    // Keeps the low nibble and sets the high one to 4: a byte 0xAB becomes 0x4B, printed by
    // toString as the '4' at text offset 14.
    uuid.m_bytes[6] = static_cast<std::uint8_t>((uuid.m_bytes[6] & 0x0F) | 0x40); // version 4
    uuid.m_bytes[8] = static_cast<std::uint8_t>((uuid.m_bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return uuid;
}

std::optional<UUID> UUID::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    UUID uuid;
    std::size_t byte = 0;
    // Every group has an even number of digits, so a digit pair never straddles a hyphen and
    // exactly 16 pairs fill the 16 bytes.
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = text::hexDigitValue(text[i]);
        const int low = text::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.m_bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return uuid;
}

std::string UUID::toString() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // A hyphen before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 grouping that parse expects.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[m_bytes[i] >> 4];
        text += digits[m_bytes[i] & 0x0F];
    }
    return text;
}

bool UUID::isNil() const
{
    return *this == UUID();
}

} // namespace brimla
