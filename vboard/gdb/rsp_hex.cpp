// Hexadecimal encodings of the remote protocol.
#include "gdb/rsp_hex.h"

namespace vboard::gdb {

namespace {

// Converts between hexadecimal text and numbers or bytes: the parsers accept both letter cases and
// give nullopt at the first bad character, the writers use lower case.
constexpr char kDigits[] = "0123456789abcdef";

std::optional<unsigned> digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

std::optional<uint64_t> parse_hex_number(std::string_view text)
{
    // Sixteen digits fill the 64 bits, so the shift below never loses one.
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const auto d = digit_value(c);
        if (!d)
            return std::nullopt;
        value = (value << 4) | *d;
    }
    return value;
}

// Empty text is an empty list, not a failure.
std::optional<std::vector<uint8_t>> parse_hex_bytes(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto high = digit_value(text[i]);
        const auto low = digit_value(text[i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>((*high << 4) | *low));
    }
    return bytes;
}

std::string hex_bytes(const uint8_t *bytes, size_t size)
{
    std::string text;
    text.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

std::string hex_number(uint64_t value)
{
    std::string text;
    // Digits come lowest first and are put in front: 4096 gives "1000". The body runs once even
    // for 0, which gives "0".
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// hex_le(0x1234, 2) gives "3412". `size` must be at most 8, the length of the buffer passed to
// hex_bytes().
std::string hex_le(uint64_t value, size_t size)
{
    uint8_t bytes[8];
    for (size_t i = 0; i < size && i < sizeof bytes; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return hex_bytes(bytes, size);
}

} // namespace vboard::gdb
