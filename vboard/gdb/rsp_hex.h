// The hexadecimal encodings of GDB's remote protocol: numbers in big-endian digits,
// register and memory contents as target-order (little-endian) byte pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vboard::gdb {

// "1f" and the like, one to sixteen digits; nothing else.
std::optional<uint64_t> parse_hex_number(std::string_view text);

// Two digits per byte; nullopt for an odd count or a character that is not a digit.
std::optional<std::vector<uint8_t>> parse_hex_bytes(std::string_view text);

std::string hex_bytes(const uint8_t *bytes, size_t size);
inline std::string hex_bytes(const std::vector<uint8_t> &bytes) { return hex_bytes(bytes.data(), bytes.size()); }
inline std::string hex_bytes(std::string_view text)
{
    return hex_bytes(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

// "1f" and the like, without leading zeros.
std::string hex_number(uint64_t value);

// The low `size` bytes of `value`, least significant first.
std::string hex_le(uint64_t value, size_t size);

} // namespace vboard::gdb
