// Memory test primitives on the board's DDR at address 0: the values they leave, the width
// and order of their accesses, where they stop, and the argument checks.
#include "attached_board.h"

#include "kel_testmem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kel_testmem_test {

using vboard::TraceEntry;

// Region 0 starts at 0: the primitives must reach it through the register access layer.
constexpr UINTPTR kDdr0 = 0x0;

std::string accesses(const vboard::Trace &trace)
{
    std::string out;
    for (const TraceEntry &e : trace.entries())
        out += (out.empty() ? "" : " ") + std::string(e.kind == TraceEntry::Kind::Read ? "R" : "W") +
               std::to_string(e.size) + "@" + std::to_string(e.address - kDdr0);
    return out;
}

uint8_t stored_byte(vboard::Ddr &ddr, uint64_t address)
{
    const uint32_t word = ddr.stored32(address & ~uint64_t{3});
    return static_cast<uint8_t>(word >> (8 * (address & 3)));
}

struct Width {
    const char *name;
    std::function<s32(UINTPTR, unsigned long, u8)> test;
    unsigned bytes;
};

void PrintTo(const Width &w, std::ostream *os) { *os << w.name; }

const Width kWidths[] = {
    {"32-bit", [](UINTPTR a, unsigned long n, u8 s) { return Kel_TestMem32(reinterpret_cast<u32 *>(a), n, 0xAAAA5555, s); }, 4},
    {"16-bit", [](UINTPTR a, unsigned long n, u8 s) { return Kel_TestMem16(reinterpret_cast<u16 *>(a), n, 0xAA55, s); }, 2},
    {"8-bit", [](UINTPTR a, unsigned long n, u8 s) { return Kel_TestMem8(reinterpret_cast<u8 *>(a), n, 0xA5, s); }, 1},
};

class TestMem : public testing::TestWithParam<Width> {
protected:
    AttachedBoard b;
};

TEST_P(TestMem, WritesEveryElementThenReadsEveryElementOnceInAscendingOrder)
{
    b.board.trace().keep(true, vboard::Trace::Scope::BusOnly);
    EXPECT_EQ(GetParam().test(kDdr0, 3, KEL_TESTMEM_INCREMENT), 0);
    std::string expected;
    for (const char *kind : {"W", "R"}) {
        for (unsigned i = 0; i < 3; ++i)
            expected += (expected.empty() ? "" : " ") + std::string(kind) + std::to_string(GetParam().bytes) + "@" +
                        std::to_string(i * GetParam().bytes);
    }
    EXPECT_EQ(accesses(b.board.trace()), expected);
}

TEST_P(TestMem, SelectorsThatRunNoTestPassWithoutTouchingMemory)
{
    b.board.trace().keep(true, vboard::Trace::Scope::BusOnly);
    for (u8 selector = KEL_TESTMEM_WALKONES; selector <= KEL_TESTMEM_MAXTEST; ++selector)
        EXPECT_EQ(GetParam().test(kDdr0, 16, selector), 0) << "selector " << int{selector};
    EXPECT_TRUE(b.board.trace().entries().empty());
}

TEST_P(TestMem, ZeroElementsOrAnUnknownSelectorIsAnAssertion)
{
    for (const auto &[words, selector] : {std::pair<unsigned long, u8>{0, KEL_TESTMEM_ALLMEMTESTS}, {16, 6}, {16, 0xFF}}) {
        try {
            GetParam().test(kDdr0, words, selector);
            FAIL() << "returned for " << words << " elements, selector " << int{selector};
        } catch (const vboard::CoreStopped &stop) {
            EXPECT_EQ(stop.reason, "assertion failed");
            EXPECT_EQ(stop.where.rfind("kel_testmem.cpp:", 0), 0U) << stop.where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runtime, TestMem, testing::ValuesIn(kWidths));

TEST(TestMemValues, ThirtyTwoBitTestLeavesOneToTheCountOfWords)
{
    AttachedBoard b;
    EXPECT_EQ(Kel_TestMem32(reinterpret_cast<u32 *>(kDdr0), 1024, 0xAAAA5555, KEL_TESTMEM_ALLMEMTESTS), 0);
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(b.board.ddr().stored32(kDdr0 + 4 * i), i + 1) << "word " << i;
    EXPECT_EQ(b.board.ddr().stored32(kDdr0 + 4096), 0U) << "nothing past the block";
}

TEST(TestMemValues, SixteenBitSequenceWrapsAfter65535)
{
    AttachedBoard b;
    EXPECT_EQ(Kel_TestMem16(reinterpret_cast<u16 *>(kDdr0), 65537, 0, KEL_TESTMEM_INCREMENT), 0);
    const auto halfword = [&](uint64_t i) {
        return static_cast<uint16_t>(b.board.ddr().stored32(kDdr0 + (2 * i & ~uint64_t{3})) >> (16 * (i & 1)));
    };
    EXPECT_EQ(halfword(0), 1U);
    EXPECT_EQ(halfword(65533), 65534U);
    EXPECT_EQ(halfword(65534), 65535U);
    EXPECT_EQ(halfword(65535), 0U);
    EXPECT_EQ(halfword(65536), 1U);
}

TEST(TestMemValues, EightBitTestLeavesTheByteSequenceWrapping)
{
    AttachedBoard b;
    EXPECT_EQ(Kel_TestMem8(reinterpret_cast<u8 *>(kDdr0), 4096, 0xA5, KEL_TESTMEM_ALLMEMTESTS), 0);
    for (uint64_t i = 0; i < 4096; ++i)
        ASSERT_EQ(stored_byte(b.board.ddr(), kDdr0 + i), static_cast<uint8_t>((i + 1) % 256)) << "byte " << i;
    EXPECT_EQ(stored_byte(b.board.ddr(), 255), 0U);
    EXPECT_EQ(stored_byte(b.board.ddr(), 256), 1U);
}

struct BadElement {
    uint64_t stuck_word; // address of the word with bit 31 stuck at 1
    size_t reads;        // reads made before giving up
};

class TestMemMismatch : public testing::TestWithParam<BadElement> {};

TEST_P(TestMemMismatch, FailsAtTheFirstBadElementAfterReadingUpToIt)
{
    vboard::Scenario s;
    s.ddr.faults.push_back(vboard::DdrFault{vboard::DdrFault::Kind::StuckBit, GetParam().stuck_word,
                                            GetParam().stuck_word, 31, 1, {}, 0});
    AttachedBoard b(s);
    // Uncached, every read reaches DDR (with the data cache on, the read pass would be
    // served from the lines the write pass left: the next test).
    b.board.cpu().poke(vboard::SysReg::sctlr_el3, 0);
    b.board.trace().keep(true, vboard::Trace::Scope::BusOnly);
    EXPECT_EQ(Kel_TestMem32(reinterpret_cast<u32 *>(kDdr0), 1024, 0, KEL_TESTMEM_ALLMEMTESTS), -1);
    size_t writes = 0, reads = 0;
    for (const TraceEntry &e : b.board.trace().entries())
        ++(e.kind == TraceEntry::Kind::Write ? writes : reads);
    EXPECT_EQ(writes, 1024U) << "the whole write pass";
    EXPECT_EQ(reads, GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(Runtime, TestMemMismatch,
                         testing::Values(BadElement{0xFFC, 1024}, BadElement{0x0, 1}, BadElement{0x200, 129}));

// The module does no cache maintenance: with the data cache on, its 4 KiB read pass is
// served from the lines its write pass left in the cache, and a stuck bit goes unseen
// until the lines reach DDR and come back.
TEST(TestMemCached, ReadPassServedFromTheCachePassesOverAStuckBit)
{
    vboard::Scenario s;
    s.ddr.faults.push_back(vboard::DdrFault{vboard::DdrFault::Kind::StuckBit, 0x200, 0x200, 31, 1, {}, 0});
    AttachedBoard b(s);
    EXPECT_EQ(Kel_TestMem32(reinterpret_cast<u32 *>(kDdr0), 1024, 0, KEL_TESTMEM_ALLMEMTESTS), 0);
    b.board.cpu().maintain(vboard::Maintenance::DcCivac, 0x200);
    EXPECT_EQ(Kel_TestMem32(reinterpret_cast<u32 *>(kDdr0), 1024, 0, KEL_TESTMEM_ALLMEMTESTS), 0)
        << "written again, the line is back in the cache";
    b.board.cpu().poke(vboard::SysReg::sctlr_el3, 0);
    EXPECT_EQ(Kel_TestMem32(reinterpret_cast<u32 *>(kDdr0), 1024, 0, KEL_TESTMEM_ALLMEMTESTS), -1);
}

} // namespace kel_testmem_test
