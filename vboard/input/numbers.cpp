// Numbers read from options and scenario values, and written in messages.
#include "input/numbers.h"

#include <charconv>
#include <cstdio>

namespace vboard {

// Converts between text and numbers without throwing on bad input: the parsers return nothing
// unless the whole text is a number in range, and the formatters print into a local buffer and
// return a string.
std::optional<uint64_t> parse_number(std::string_view text, uint64_t max)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit of the base, so "12k" ends early
    // and is refused, as is a bare "0x", read as decimal.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> parse_seconds(std::string_view text, double max)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written as !(value >= 0) so that "nan", which from_chars accepts, is refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(value >= 0) || value > max)
        return std::nullopt;
    return value;
}

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string fixed(double value, int digits)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

} // namespace vboard
