// The remote-protocol commands against a recording core: register layout, memory that a
// debugger may and may not reach, breakpoints, resumption, and an error reply (never a
// crash) for every packet the server cannot take.
#include "gdb/rsp_commands.h"

#include "gdb/rsp_hex.h"
#include "gdb/target_description.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace rsp_commands_test {

using vboard::gdb::CommandHandler;
using Action = CommandHandler::Action;

// A core with 16 bytes of plain memory at 0x1000 and a code region at 0x2000.
class FakeCore : public vboard::iss::DebugAccess {
public:
    // Each register gets a value of its own, so a reply that mixes up two registers or their byte
    // order cannot match the table.
    FakeCore()
    {
        // The low half is the register number: x30 holds 0x111111110000001E, which "p1e" must
        // return lowest byte first as 1e00000011111111.
        for (unsigned n = 0; n < regs.x.size(); ++n)
            regs.x[n] = 0x1111111100000000ULL + n;
        regs.sp = 0xBBF16000;
        regs.pc = 0xBBF00000;
        regs.cpsr = 0x3CD;
        // One byte at each end of the vector file: v0 starts with ab (packet p22) and v31 ends
        // with cd (packet p41), which pins both the register numbers and the byte order within a
        // vector.
        regs.v[0][0] = 0xAB;
        regs.v[31][15] = 0xCD;
        regs.fpsr = 0x10;
        regs.fpcr = 0x20;
        for (unsigned i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(0xA0 + i);
    }
    vboard::iss::CoreRegisters registers() const override { return regs; }
    void set_registers(const vboard::iss::CoreRegisters &r) override { regs = r; }
    std::optional<std::vector<uint8_t>> read_memory(uint64_t address, size_t size) const override
    {
        // The range must lie wholly inside the 16 bytes: four bytes at 0x100C end at 0x1010 and
        // pass, four at 0x100E end at 0x1012 and are refused. A size of 0 at 0x1000 gives an empty
        // vector, not nullopt, hence the empty reply to "m1000,0".
        if (address < kBase || address + size > kBase + memory.size())
            return std::nullopt;
        return std::vector<uint8_t>(memory.begin() + (address - kBase), memory.begin() + (address - kBase + size));
    }
    bool write_memory(uint64_t address, const std::vector<uint8_t> &bytes) override
    {
        // The check comes before the copy, so a refused write leaves the memory as it was.
        if (address < kBase || address + bytes.size() > kBase + memory.size())
            return false;
        std::copy(bytes.begin(), bytes.end(), memory.begin() + (address - kBase));
        return true;
    }
    bool insert_breakpoint(uint64_t address) override
    {
        // The region is 0x2000 up to but not including 0x3000. The plain memory at 0x1000 lies
        // outside it, so "Z0,1000,4" is refused although the same address can be read.
        if (address < 0x2000 || address >= 0x3000)
            return false;
        breakpoints.insert(address);
        return true;
    }
    // Erasing an address that is not in the set does nothing, so removal needs no matching
    // insertion.
    void remove_breakpoint(uint64_t address) override { breakpoints.erase(address); }

    static constexpr uint64_t kBase = 0x1000;
    vboard::iss::CoreRegisters regs;
    std::array<uint8_t, 16> memory{};
    std::set<uint64_t> breakpoints;
};

// An empty reply and no reply are different results: "" expects a reply without content, the
// protocol's answer to an unsupported packet, while nullptr expects that the handler gives nothing
// to send.
struct Exchange {
    const char *packet;
    const char *reply; // nullptr: none
    Action action = Action::Reply;
};

// GoogleTest finds this by argument-dependent lookup and names the packet in a failure; otherwise
// it would dump the struct's raw bytes.
void PrintTo(const Exchange &e, std::ostream *os) { *os << "packet " << e.packet; }

class Commands : public testing::TestWithParam<Exchange> {};

TEST_P(Commands, AnswerAsTheProtocolSays)
{
    // Core and handler are new for each case, so no case sees registers, breakpoints or a stop
    // left by another.
    FakeCore core;
    CommandHandler handler(core);
    const CommandHandler::Outcome outcome = handler.handle(GetParam().packet);
    EXPECT_EQ(outcome.action, GetParam().action);
    // A null expectation must take the other branch, because comparing a std::string with a null
    // pointer is undefined. value_or turns a missing reply into a readable mismatch.
    if (GetParam().reply)
        EXPECT_EQ(outcome.reply.value_or("<none>"), GetParam().reply);
    else
        EXPECT_FALSE(outcome.reply) << *outcome.reply;
}

// E0E answers an address that the core refuses, E01 a request that the handler itself rejects, and
// "" a packet it does not support. In "m1000,801" the reply would need 2 * 0x801 = 4098 digits,
// more than the advertised PacketSize of 0x1000 (4096), and E01 is expected rather than E0E.
// Register numbers are hexadecimal and end at 43 (fpcr), so p44 is the first one out of range.
INSTANTIATE_TEST_SUITE_P(
    Rsp, Commands,
    testing::Values(
        // Registers: x0 to x30, sp, pc as 8 bytes, cpsr 4, v0 to v31 16, fpsr and fpcr 4.
        Exchange{"p0", "0000000011111111"}, Exchange{"p1e", "1e00000011111111"},
        Exchange{"p1f", "0060f1bb00000000"}, Exchange{"p20", "0000f0bb00000000"}, Exchange{"p21", "cd030000"},
        Exchange{"p22", "ab000000000000000000000000000000"}, Exchange{"p41", "000000000000000000000000000000cd"},
        Exchange{"p42", "10000000"}, Exchange{"p43", "20000000"},
        // Memory: plain memory is served, anything else (a device region) refused.
        Exchange{"m1000,4", "a0a1a2a3"}, Exchange{"m100c,4", "acadaeaf"}, Exchange{"m1000,0", ""},
        Exchange{"m100e,4", "E0E"}, Exchange{"mf1110054,4", "E0E"}, Exchange{"M1000,2:beef", "OK"},
        Exchange{"Mf1110054,4:01000000", "E0E"},
        // Breakpoints, software and hardware alike; watchpoints are not offered.
        Exchange{"Z0,2000,4", "OK"}, Exchange{"Z1,2004,4", "OK"}, Exchange{"z0,2000,4", "OK"},
        Exchange{"Z0,1000,4", "E0E"}, Exchange{"Z2,1000,4", ""},
        // Resumption, detach, kill.
        Exchange{"c", nullptr, Action::Continue}, Exchange{"s", nullptr, Action::Step},
        Exchange{"C05", nullptr, Action::Continue}, Exchange{"S05;2000", nullptr, Action::Step},
        Exchange{"D", "OK", Action::Detach}, Exchange{"D;1", "OK", Action::Detach}, Exchange{"k", nullptr, Action::Kill},
        Exchange{"vKill;1", "OK", Action::Kill},
        // Queries GDB makes on connecting.
        Exchange{"?", "S05"}, Exchange{"qSupported:multiprocess+;swbreak+", "PacketSize=1000;qXfer:features:read+"},
        Exchange{"qAttached", "1"}, Exchange{"qC", "QC1"}, Exchange{"qfThreadInfo", "m1"},
        Exchange{"qsThreadInfo", "l"}, Exchange{"Hg0", "OK"}, Exchange{"vCont?", ""}, Exchange{"vMustReplyEmpty", ""},
        Exchange{"qXfer:features:read:other.xml:0,10", "E01"},
        // What the server cannot take gets an error reply.
        Exchange{"", ""}, Exchange{"g1", "E01"}, Exchange{"p44", "E01"}, Exchange{"pzz", "E01"},
        Exchange{"p", "E01"}, Exchange{"P0=12", "E01"}, Exchange{"P0", "E01"}, Exchange{"G00", "E01"},
        Exchange{"m1000", "E01"}, Exchange{"mzz,4", "E01"}, Exchange{"m1000,", "E01"},
        Exchange{"m1000,801", "E01"}, Exchange{"m11111111111111111,4", "E01"}, Exchange{"M1000,4:00", "E01"},
        Exchange{"M1000,1:0g", "E01"}, Exchange{"M1000,1", "E01"}, Exchange{"Z0", "E01"}, Exchange{"Z0,", "E01"},
        Exchange{"Zx,1000,4", ""}, Exchange{"cxyz", "E01"}, Exchange{"C", "E01"}, Exchange{"Sgg;2000", "E01"},
        Exchange{"qXfer:features:read:target.xml:zz", "E01"}, Exchange{"X1000,1:a", ""}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(Commands, RegisterWritesReachTheCore)
{
    FakeCore core;
    CommandHandler handler(core);
    // Register values travel in target byte order, lowest byte first: the digits ef cd ab ... 01
    // become 0x0123456789ABCDEF.
    EXPECT_EQ(handler.handle("P0=efcdab8967452301").reply, "OK");
    EXPECT_EQ(core.regs.x[0], 0x0123456789ABCDEFULL);
    EXPECT_EQ(handler.handle("P21=c5030060").reply, "OK");
    EXPECT_EQ(core.regs.cpsr, 0x600003C5U);
    // 'g' and 'G' carry every register in order; writing back what was read changes nothing.
    const std::string all = *handler.handle("g").reply;
    // 31 general registers, sp, pc, cpsr, 32 vectors, fpsr and fpcr make 788 bytes, two digits
    // each: 1576 characters.
    EXPECT_EQ(all.size(), 2 * (31 * 8 + 8 + 8 + 4 + 32 * 16 + 4 + 4));
    EXPECT_EQ(handler.handle("G" + all).reply, "OK");
    EXPECT_EQ(*handler.handle("g").reply, all);
    // A resumption at an address moves the PC there first.
    EXPECT_EQ(handler.handle("c2040").action, Action::Continue);
    EXPECT_EQ(core.regs.pc, 0x2040U);
}

TEST(Commands, MemoryWritesReachTheCore)
{
    FakeCore core;
    CommandHandler handler(core);
    EXPECT_EQ(handler.handle("M1002,2:beef").reply, "OK");
    // Reading from two bytes before the written range shows that the write began at 0x1002 and
    // left a0 and a1 alone.
    EXPECT_EQ(handler.handle("m1000,4").reply, "a0a1beef");
}

TEST(Commands, StopReplyFollowsTheLastStop)
{
    FakeCore core;
    CommandHandler handler(core);
    // The interrupt goes first because a new handler already answers "?" with S05: only a change
    // to S02 proves that the stop is remembered. The numbers are signals, 2 for SIGINT and 5 for
    // SIGTRAP.
    EXPECT_EQ(handler.stopped(vboard::iss::Debugger::StopCause::Interrupt), "S02");
    EXPECT_EQ(handler.handle("?").reply, "S02");
    EXPECT_EQ(handler.stopped(vboard::iss::Debugger::StopCause::Breakpoint), "S05");
    EXPECT_EQ(handler.handle("?").reply, "S05");
}

TEST(Commands, TargetDescriptionIsServedInPieces)
{
    FakeCore core;
    CommandHandler handler(core);
    const std::string_view xml = vboard::gdb::target_xml();
    std::string read;
    // Each round asks for up to 0x100 bytes at the offset reached so far. The first character of
    // the reply says whether more follows ('m') or this was the last piece ('l'); the rest is
    // data.
    for (;;) {
        const std::string reply =
            *handler.handle("qXfer:features:read:target.xml:" + vboard::gdb::hex_number(read.size()) + ",100").reply;
        // An empty reply must end the test here, since substr(1) would throw on it.
        ASSERT_FALSE(reply.empty());
        read += reply.substr(1);
        if (reply[0] == 'l')
            break;
        // Ends the test on an error reply such as E01, which would otherwise be taken as data and
        // keep the loop going.
        ASSERT_EQ(reply[0], 'm');
    }
    // Comparing the whole text catches a piece that overlaps its neighbour or leaves a gap.
    EXPECT_EQ(read, xml);
    EXPECT_NE(read.find("org.gnu.gdb.aarch64.fpu"), std::string::npos);
}

} // namespace rsp_commands_test
