// Numbers as board engineers write them: decimal, 0x hexadecimal or 0b binary.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vboard {

// The value, or nothing when the text is not a whole number that fits in `max`.
std::optional<uint64_t> parse_number(std::string_view text, uint64_t max);

} // namespace vboard
