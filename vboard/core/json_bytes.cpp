// Bytes carried in JSON text, one character each.
#include "core/json_bytes.h"

namespace vboard {

std::string bytes_to_utf8(const std::string &bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text.push_back(c);
        } else {
            // Two bits go in the lead byte and six in the next: 0xE9 becomes 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

std::string utf8_to_bytes(const std::string &text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end has no partner, so it is copied as it stands.
        if (b < 0x80 || i + 1 == text.size()) {
            bytes.push_back(text[i]);
        } else {
            // 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9. Only two bits of the lead byte are kept, so
            // code points above U+00FF do not survive.
            bytes.push_back(static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
        }
    }
    return bytes;
}

} // namespace vboard
