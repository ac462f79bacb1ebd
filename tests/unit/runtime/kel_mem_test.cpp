// Width-aware copy: the order and width of its accesses, and what it copies.
#include "attached_board.h"
#include "scratch_memory.h"

#include "kel_mem.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace kel_mem_test {

using vboard::TraceEntry;

// Runs Kel_MemCpy over bus-mapped scratch memory, where the trace shows the width and place of
// each access, and between host arrays, where only the bytes are compared. In both tests the
// destination holds a marker value beforehand, so a write beyond the count shows as a changed
// byte. The scratch ranges, 16 bytes from 0x100 and 16 from 0x201, do not overlap.
constexpr uint64_t kSrc = 0x100;
constexpr uint64_t kDst = 0x201; // deliberately unaligned: the copy does not adjust

struct CopyCase {
    u32 cnt;
    const char *accesses; // per access: R/W, width in bytes, offset from src or dst
};

void PrintTo(const CopyCase &c, std::ostream *os) { *os << "cnt " << c.cnt; }

class MemCpyAccesses : public testing::TestWithParam<CopyCase> {};

TEST_P(MemCpyAccesses, WordsThenAHalfwordThenAByte)
{
    AttachedBoard b;
    ScratchMemory mem(b.board);
    for (uint64_t i = 0; i < 16; ++i) {
        *mem.at(kSrc + i) = static_cast<uint8_t>(0xA0 + i);
        *mem.at(kDst + i) = 0x55;
    }
    b.board.trace().keep(true);

    Kel_MemCpy(reinterpret_cast<void *>(ScratchMemory::kBase + kDst),
               reinterpret_cast<const void *>(ScratchMemory::kBase + kSrc), GetParam().cnt);

    std::string accesses;
    for (const TraceEntry &e : b.board.trace().entries()) {
        const bool read = e.kind == TraceEntry::Kind::Read;
        // Offsets count from the side the access should belong to, so a read from the destination
        // or a write to the source gives a number no case expects. A word write at kBase + 0x205
        // becomes W4@4.
        const uint64_t from = ScratchMemory::kBase + (read ? kSrc : kDst);
        accesses += (accesses.empty() ? "" : " ") + std::string(read ? "R" : "W") + std::to_string(e.size) + "@" +
                    std::to_string(e.address - from);
    }
    EXPECT_EQ(accesses, GetParam().accesses);
    for (uint64_t i = 0; i < 16; ++i)
        EXPECT_EQ(*mem.at(kDst + i), i < GetParam().cnt ? 0xA0 + i : 0x55) << "byte " << i;
}

// Count 7 splits into 4 + 2 + 1 at offsets 0, 4 and 6; count 9 repeats the word step and skips the
// halfword.
INSTANTIATE_TEST_SUITE_P(
    Runtime, MemCpyAccesses,
    testing::Values(CopyCase{0, ""}, CopyCase{1, "R1@0 W1@0"}, CopyCase{2, "R2@0 W2@0"},
                    CopyCase{3, "R2@0 W2@0 R1@2 W1@2"}, CopyCase{4, "R4@0 W4@0"},
                    CopyCase{5, "R4@0 W4@0 R1@4 W1@4"}, CopyCase{6, "R4@0 W4@0 R2@4 W2@4"},
                    CopyCase{7, "R4@0 W4@0 R2@4 W2@4 R1@6 W1@6"},
                    CopyCase{9, "R4@0 W4@0 R4@4 W4@4 R1@8 W1@8"}),
    [](const testing::TestParamInfo<CopyCase> &p) { return "cnt" + std::to_string(p.param.cnt); });

TEST(MemCpy, CopiesBetweenHostBuffersAndNothingBeyondCnt)
{
    AttachedBoard b;
    std::array<uint8_t, 40> src{};
    std::iota(src.begin(), src.end(), uint8_t{1});
    for (const u32 cnt : {0U, 1U, 3U, 7U, 8U, 33U}) {
        std::array<uint8_t, 40> dst{};
        dst.fill(0xEE);
        // The largest count, 33, ends at dst[33] and src[35], inside both arrays. For count 3,
        // dst[1] to dst[3] receive 4, 5 and 6.
        Kel_MemCpy(dst.data() + 1, src.data() + 3, cnt);
        for (size_t i = 0; i < dst.size(); ++i) {
            const uint8_t expected = (i >= 1 && i < 1 + cnt) ? src[i - 1 + 3] : 0xEE;
            EXPECT_EQ(dst[i], expected) << "cnt " << cnt << " byte " << i;
        }
    }
}

} // namespace kel_mem_test
