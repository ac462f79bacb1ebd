// Packet framing of the remote serial protocol.
#include "gdb/rsp_framing.h"

#include "gdb/rsp_hex.h"

namespace vboard::gdb {

namespace {

// Turns received bytes into events and outgoing payloads into packets. PacketReader takes one
// character at a time through the payload and the two checksum digits; its members carry the state
// from one feed() to the next, so a packet may arrive in pieces of any size.
constexpr char kInterrupt = '\x03';
constexpr char kEscape = '}';
constexpr uint8_t kEscapeXor = 0x20;

} // namespace

// Forgets whatever a packet cut off by a new '$' had gathered.
void PacketReader::start_packet()
{
    state_ = State::Payload;
    payload_.clear();
    oversized_ = false;
    sum_ = 0;
}

std::vector<FrameEvent> PacketReader::feed(std::string_view bytes)
{
    std::vector<FrameEvent> events;
    for (const char c : bytes) {
        switch (state_) {
        case State::Between:
            if (c == '$')
                start_packet();
            else if (c == kInterrupt)
                events.push_back({FrameEvent::Kind::Interrupt, {}});
            else if (c == '+')
                events.push_back({FrameEvent::Kind::Ack, {}});
            else if (c == '-')
                events.push_back({FrameEvent::Kind::Nack, {}});
            break;
        case State::Payload:
            if (c == '$') {
                start_packet();
            } else if (c == '#') {
                state_ = State::ChecksumHigh;
            } else {
                sum_ = static_cast<uint8_t>(sum_ + static_cast<uint8_t>(c));
                // Beyond the limit characters are only counted into the sum, and the reader still
                // follows the packet to its '#'.
                if (payload_.size() < kMaxPacketSize)
                    payload_ += c;
                else
                    oversized_ = true;
            }
            break;
        case State::ChecksumHigh:
            checksum_high_ = c;
            state_ = State::ChecksumLow;
            break;
        case State::ChecksumLow: {
            state_ = State::Between;
            const auto sent = parse_hex_number(std::string{checksum_high_, c});
            // Tested before the checksum, so an oversized packet is reported as such even when its
            // checksum is wrong.
            if (oversized_)
                events.push_back({FrameEvent::Kind::Oversized, {}});
            else if (!sent || *sent != sum_)
                events.push_back({FrameEvent::Kind::BadChecksum, {}});
            else
                events.push_back({FrameEvent::Kind::Packet, std::move(payload_)});
            // A moved-from string has no specified content.
            payload_.clear();
            break;
        }
        }
    }
    return events;
}

std::string frame_packet(std::string_view payload)
{
    std::string body;
    body.reserve(payload.size() + 4);
    for (const char c : payload) {
        // '*' would start a run-length count in a reply. The escaped character is XORed with 0x20:
        // '#' (0x23) becomes '}' and 0x03.
        if (c == '$' || c == '#' || c == kEscape || c == '*') {
            body += kEscape;
            body += static_cast<char>(c ^ kEscapeXor);
        } else {
            body += c;
        }
    }
    // Summed over the escaped body, modulo 256: "OK" is 0x4F + 0x4B = 0x9A and gives "$OK#9a".
    uint8_t sum = 0;
    for (const char c : body)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return "$" + body + "#" + hex_le(sum, 1);
}

} // namespace vboard::gdb
