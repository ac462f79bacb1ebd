// Numbers as board engineers write them: decimal, 0x hexadecimal or 0b binary; read from
// options and scenario values, written in messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vboard {

// The value, or nothing when the text is not a whole number that fits in `max`.
std::optional<uint64_t> parse_number(std::string_view text, uint64_t max);

// Seconds written in decimal ("10", "0.5", "1e-3"): the value, or nothing when the text is
// not such a number from 0 to `max`.
std::optional<double> parse_seconds(std::string_view text, double max);

// An address or value as messages show it: "0x" and upper-case digits, no padding.
std::string hex(uint64_t value);

// Seconds as reports show them: fixed notation with `digits` decimals (microseconds by
// default).
std::string fixed(double value, int digits = 6);

} // namespace vboard
