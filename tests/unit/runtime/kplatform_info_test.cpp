// Core and cluster numbers from MPIDR_EL1, and the boot status word each core reads.
#include "attached_board.h"

#include "kplatform_info.h"

#include <gtest/gtest.h>

namespace kplatform_info_test {

using vboard::TraceEntry;

// Sets the affinity of the modelled CPU and checks the core number, cluster number and boot status
// that follow from it. Each case names the one address the status must be read from; the test
// turns it back into a word index, plants a value there and compares the bus reads with that
// address. A second test tries wide field values on the two number functions alone.
struct CoreCase {
    unsigned cluster;
    unsigned core;
    uint64_t boot_word; // the core's boot status word: 0xECB10000 + 0x30 * (cluster[5:0] * 4 + core)
};

void PrintTo(const CoreCase &c, std::ostream *os) { *os << "cluster " << c.cluster << " core " << c.core; }

class PlatformInfo : public testing::TestWithParam<CoreCase> {};

TEST_P(PlatformInfo, IdsAreTheAffinityFieldsAndBootStatusIsBit0OfTheCoresWord)
{
    const CoreCase &c = GetParam();
    AttachedBoard b;
    b.board.cpu().set_affinity(c.cluster, c.core);
    EXPECT_EQ(KGetCoreId(), c.core);
    EXPECT_EQ(KGetClusterId(), c.cluster);

    // Undoes the address formula: 0xECB102D0 gives 0x2D0 / 0x30 = 15, which is 3 * 4 + 3.
    const unsigned word = static_cast<unsigned>((c.boot_word - 0xECB10000) / 0x30);
    // The first value has only bit 0 clear and the second has bit 31 set besides bit 0, so
    // returning the word unmasked fails on both.
    for (const auto &[value, status] : {std::pair{0xFFFFFFFEU, 0}, std::pair{0x80000001U, 1}}) {
        b.board.boot_status().set(word, value);
        // Otherwise the second value's check would also see the read made for the first.
        b.board.trace().clear();
        b.board.trace().keep(true);
        EXPECT_EQ(KGetBootStatus(), status);
        std::vector<uint64_t> reads;
        for (const TraceEntry &e : b.board.trace().entries()) {
            if (e.is_bus()) {
                EXPECT_EQ(e.kind, TraceEntry::Kind::Read);
                EXPECT_EQ(e.size, 4U);
                reads.push_back(e.address);
            }
        }
        EXPECT_EQ(reads, std::vector<uint64_t>{c.boot_word});
    }
}

// Cluster 0x40 has 0 in its low six bits, so core 2 uses word 2 at 0x60; 0xC1 leaves 1, so core 1
// uses word 5 at 0xF0.
INSTANTIATE_TEST_SUITE_P(Runtime, PlatformInfo,
                         testing::Values(CoreCase{0, 0, 0xECB10000}, CoreCase{0, 1, 0xECB10030},
                                         CoreCase{1, 0, 0xECB100C0}, CoreCase{3, 3, 0xECB102D0},
                                         // Cluster bits 23:22 fall out of the 8-bit core number.
                                         CoreCase{0x40, 2, 0xECB10060}, CoreCase{0xC1, 1, 0xECB100F0}),
                         [](const testing::TestParamInfo<CoreCase> &p) {
                             return "cluster" + std::to_string(p.param.cluster) + "core" +
                                    std::to_string(p.param.core);
                         });

TEST(PlatformInfoIds, UseAllEightBitsOfEachAffinityField)
{
    AttachedBoard b;
    b.board.cpu().set_affinity(0xAB, 0xCD);
    EXPECT_EQ(KGetCoreId(), 0xCD);
    EXPECT_EQ(KGetClusterId(), 0xAB);
}

} // namespace kplatform_info_test
