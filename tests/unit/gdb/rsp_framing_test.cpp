// Framing of the remote protocol: what the reader makes of the bytes a debugger (or a
// broken peer) sends, and how replies are framed.
#include "gdb/rsp_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rsp_framing_test {

using vboard::gdb::FrameEvent;
using vboard::gdb::frame_packet;
using vboard::gdb::kMaxPacketSize;
using vboard::gdb::PacketReader;
using Kind = FrameEvent::Kind;

// Flattens the events into one line, so that two sequences compare as strings and a failure shows
// both. Every event ends in a space, the last one too, and the expected strings in the table must
// do the same.
std::string describe(const std::vector<FrameEvent> &events)
{
    std::string text;
    for (const FrameEvent &e : events) {
        switch (e.kind) {
        case Kind::Packet:
            text += "packet(" + e.payload + ") ";
            break;
        case Kind::BadChecksum:
            text += "bad-checksum ";
            break;
        case Kind::Oversized:
            text += "oversized ";
            break;
        case Kind::Interrupt:
            text += "interrupt ";
            break;
        case Kind::Ack:
            text += "ack ";
            break;
        case Kind::Nack:
            text += "nack ";
            break;
        }
    }
    return text;
}

struct FramingCase {
    const char *name;
    std::string wire;
    std::string events;
};

// Prints the name alone, as some wires are longer than kMaxPacketSize.
void PrintTo(const FramingCase &c, std::ostream *os) { *os << c.name; }

class Framing : public testing::TestWithParam<FramingCase> {};

TEST_P(Framing, GivesTheseEvents)
{
    PacketReader reader;
    EXPECT_EQ(describe(reader.feed(GetParam().wire)), GetParam().events);
}

// A stream socket may split the data anywhere, so the reader has to carry a half-read packet or
// checksum from one feed() to the next. One byte per call tries every possible split.
TEST_P(Framing, GivesTheSameEventsByteByByte)
{
    PacketReader reader;
    std::vector<FrameEvent> events;
    for (char c : GetParam().wire) {
        for (FrameEvent &e : reader.feed(std::string(1, c)))
            events.push_back(std::move(e));
    }
    EXPECT_EQ(describe(events), GetParam().events);
}

// The checksum is the payload's byte sum modulo 256: "m0,4" gives 6d + 30 + 2c + 34 = fd. The
// largest packet can end in #00 because sixteen '0' characters add up to 0x300, which holds as
// long as kMaxPacketSize is a multiple of 16. The oversized one must give a single event, and the
// packet after it must still be read.
INSTANTIATE_TEST_SUITE_P(
    Rsp, Framing,
    testing::Values(FramingCase{"packet", "$g#67", "packet(g) "},
                    FramingCase{"upper-case checksum", "$m0,4#FD", "packet(m0,4) "},
                    FramingCase{"acks and interrupt between packets", "+-\x03", "ack nack interrupt "},
                    FramingCase{"two packets", "+$?#3f+$g#67", "ack packet(?) ack packet(g) "},
                    FramingCase{"wrong checksum", "$g#68", "bad-checksum "},
                    FramingCase{"checksum not hexadecimal", "$g#zz", "bad-checksum "},
                    FramingCase{"garbage between packets is dropped", "hello$g#67", "packet(g) "},
                    FramingCase{"a '$' restarts a broken packet", "$mbbf0$g#67", "packet(g) "},
                    FramingCase{"empty packet", "$#00", "packet() "},
                    FramingCase{"interrupt byte inside a packet is data", "$\x03#03", "packet(\x03) "},
                    FramingCase{"oversized", "$" + std::string(kMaxPacketSize + 1, 'a') + "#00$g#67",
                                "oversized packet(g) "},
                    FramingCase{"largest accepted", "$" + std::string(kMaxPacketSize, '0') + "#00",
                                "packet(" + std::string(kMaxPacketSize, '0') + ") "}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

// For "a#b", '#' (0x23) goes out as '}' and 0x03, and 61 + 7d + 03 + 62 = 0x143 leaves the
// checksum 43. The expected literal is split after \x03 because the b would otherwise be read as
// another digit of the escape.
TEST(FramePacket, AddsTheChecksumAndEscapesReservedCharacters)
{
    EXPECT_EQ(frame_packet("OK"), "$OK#9a");
    EXPECT_EQ(frame_packet(""), "$#00");
    // '}' escapes, then the character XOR 0x20; the checksum covers what is sent.
    EXPECT_EQ(frame_packet("a#b"), "$a}\x03" "b#43");
    PacketReader reader;
    // A round trip: the reader must accept what frame_packet writes.
    EXPECT_EQ(describe(reader.feed(frame_packet("S05"))), "packet(S05) ");
}

} // namespace rsp_framing_test
