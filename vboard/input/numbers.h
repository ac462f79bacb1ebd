// Numbers as board engineers write them: decimal, 0x hexadecimal or 0b binary; read from
// options and scenario values, written in messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Ascending numbers as ranges of consecutive ones: {0,1,2,5,7,8} gives "0-2", "5", "7-8"
// with `dash` "-".
template <typename Number>
std::vector<std::string> consecutive_ranges(const std::vector<Number> &ascending, std::string_view dash)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < ascending.size();) {
        size_t j = i;
        while (j + 1 < ascending.size() && ascending[j + 1] == ascending[j] + 1)
            ++j;
        out.push_back(j == i ? std::to_string(ascending[i])
                             : std::to_string(ascending[i]) + std::string(dash) + std::to_string(ascending[j]));
        i = j + 1;
    }
    return out;
}

} // namespace vboard
