// Bytes carried in JSON text, one character each (bytes above 0x7F as the code points
// U+0080..U+00FF), so that any console text, a device's received bytes or a line's label
// survive the round trip through a report.
#pragma once

#include <string>

namespace vboard {

std::string bytes_to_utf8(const std::string &bytes);
// The inverse of bytes_to_utf8.
std::string utf8_to_bytes(const std::string &text);

} // namespace vboard
