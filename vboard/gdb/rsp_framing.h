// Framing of GDB's remote serial protocol: "$payload#checksum" packets, the '+' and '-'
// acknowledgements and the interrupt byte. The reader bounds what it keeps, so a peer
// that sends garbage or endless packets costs a bounded amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vboard::gdb {

// The largest packet payload accepted, as advertised to GDB (PacketSize).
inline constexpr size_t kMaxPacketSize = 4096;

struct FrameEvent {
    enum class Kind {
        Packet,      // a packet with a good checksum: `payload` holds it as sent
        BadChecksum, // a packet whose checksum does not match or is not hexadecimal
        Oversized,   // a packet longer than kMaxPacketSize, dropped
        Interrupt,   // the interrupt byte (Ctrl-C) between packets
        Ack,
        Nack,
    } kind;
    std::string payload;
};

class PacketReader {
public:
    // Takes bytes as they come off the wire; returns the events they complete, in order.
    // Bytes between packets that mean nothing are dropped; a '$' inside a packet starts a
    // new one, as GDB does after a line error.
    std::vector<FrameEvent> feed(std::string_view bytes);

private:
    enum class State { Between, Payload, ChecksumHigh, ChecksumLow };
    void start_packet();

    State state_ = State::Between;
    std::string payload_;
    bool oversized_ = false;
    uint8_t sum_ = 0;
    char checksum_high_ = 0;
};

// "$payload#xx", with the characters the protocol reserves ('$', '#', '}', '*') escaped.
std::string frame_packet(std::string_view payload);

} // namespace vboard::gdb
