// Console bytes as text an XML document can hold.
#include "report/xml_text.h"

#include "core/json_bytes.h"

namespace vboard {

// Each byte is translated on its own, control bytes to a three-byte character built here and the
// others through bytes_to_utf8, so the result can outgrow the reserved size.
std::string xml_text(const std::string &bytes, bool keep_line_breaks)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool kept = b == '\t' || (keep_line_breaks && (b == '\n' || b == '\r'));
        if (b < 0x20 && !kept) {
            // Escape, 0x1B, becomes 0x241B, written as the UTF-8 bytes E2 90 9B.
            const unsigned picture = 0x2400U + b;
            out += static_cast<char>(0xE0 | (picture >> 12));
            out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (picture & 0x3F));
        } else {
            out += bytes_to_utf8(std::string(1, c));
        }
    }
    return out;
}

} // namespace vboard
