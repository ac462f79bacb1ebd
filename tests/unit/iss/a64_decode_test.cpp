// Instruction classes the core model decodes itself: SIMD and floating-point use (the
// CPTR_EL3.TFP trap) and the address of a load or store (the fault address of an abort).
// The words come from the GNU assembler for AArch64.
#include "iss/a64_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace a64_decode_test {

using vboard::iss::data_access;
using vboard::iss::uses_fp_simd;

struct FpCase {
    uint32_t word;
    const char *text;
    bool fp;
};

void PrintTo(const FpCase &c, std::ostream *os) { *os << c.text; }

class FpSimd : public testing::TestWithParam<FpCase> {};

TEST_P(FpSimd, IsRecognised) { EXPECT_EQ(uses_fp_simd(GetParam().word), GetParam().fp) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(A64, FpSimd,
                         testing::Values(FpCase{0x1E222820, "fadd s0, s1, s2", true},
                                         FpCase{0x9E670020, "fmov d0, x1", true},
                                         FpCase{0x6F00E400, "movi v0.2d, #0", true},
                                         FpCase{0x0E0C3C01, "mov w1, v0.s[1]", true},
                                         FpCase{0x1E220020, "scvtf s0, w1", true},
                                         FpCase{0x3D800841, "str q1, [x2, #32]", true},
                                         FpCase{0xFD400040, "ldr d0, [x2]", true},
                                         FpCase{0x6DBF27E8, "stp d8, d9, [sp, #-16]!", true},
                                         FpCase{0x4C407040, "ld1 {v0.16b}, [x2]", true},
                                         FpCase{0xB9400041, "ldr w1, [x2]", false},
                                         FpCase{0xA97E0C41, "ldp x1, x3, [x2, #-32]", false},
                                         FpCase{0x8B030041, "add x1, x2, x3", false},
                                         FpCase{0x9B031041, "madd x1, x2, x3, x4", false},
                                         FpCase{0x14000000, "b .", false},
                                         FpCase{0xD53B4401, "mrs x1, fpcr (a register access)", false}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

// Register values for the address cases: xn = 0x1000 * n, sp = 0x8000, x4 = -4 as a word.
uint64_t reg(unsigned n, bool stack_pointer)
{
    if (n == 31)
        return stack_pointer ? 0x8000 : 0;
    if (n == 4)
        return 0xFFFFFFFC;
    return 0x1000ULL * n;
}

struct AccessCase {
    uint32_t word;
    const char *text;
    uint64_t address;
    bool is_write;
    unsigned element_bytes; // of each register; 0 for a SIMD structure access
    unsigned elements;
};

void PrintTo(const AccessCase &c, std::ostream *os) { *os << c.text; }

class LoadStore : public testing::TestWithParam<AccessCase> {};

constexpr uint64_t kPc = 0x40000;

TEST_P(LoadStore, AddressDirectionAndWidth)
{
    const auto access = data_access(GetParam().word, kPc, reg);
    ASSERT_TRUE(access) << GetParam().text;
    EXPECT_EQ(access->address, GetParam().address) << GetParam().text;
    EXPECT_EQ(access->is_write, GetParam().is_write) << GetParam().text;
    EXPECT_EQ(access->element_bytes, GetParam().element_bytes) << GetParam().text;
    EXPECT_EQ(access->elements, GetParam().elements) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    A64, LoadStore,
    testing::Values(AccessCase{0xB9400041, "ldr w1, [x2]", 0x2000, false, 4, 1},
                    AccessCase{0xF9400841, "ldr x1, [x2, #16]", 0x2010, false, 8, 1},
                    AccessCase{0x39400C41, "ldrb w1, [x2, #3]", 0x2003, false, 1, 1},
                    AccessCase{0x79000C41, "strh w1, [x2, #6]", 0x2006, true, 2, 1},
                    AccessCase{0x3D800841, "str q1, [x2, #32]", 0x2020, true, 16, 1},
                    AccessCase{0xF85F8041, "ldur x1, [x2, #-8]", 0x1FF8, false, 8, 1},
                    AccessCase{0xF8408441, "ldr x1, [x2], #8 (post-index: the base itself)", 0x2000, false, 8, 1},
                    AccessCase{0xF81F0C41, "str x1, [x2, #-16]!", 0x1FF0, true, 8, 1},
                    AccessCase{0xF8637841, "ldr x1, [x2, x3, lsl #3]", 0x2000 + 0x3000 * 8, false, 8, 1},
                    AccessCase{0xB864C841, "ldr w1, [x2, w4, sxtw]", 0x2000 - 4, false, 4, 1},
                    AccessCase{0xB8645841, "ldr w1, [x2, w4, uxtw #2]", 0x2000 + 0xFFFFFFFCULL * 4, false, 4, 1},
                    AccessCase{0xA97E0C41, "ldp x1, x3, [x2, #-32]", 0x1FE0, false, 8, 2},
                    AccessCase{0xAD020440, "stp q0, q1, [x2, #64]", 0x2040, true, 16, 2},
                    AccessCase{0xA8C10C41, "ldp x1, x3, [x2], #16", 0x2000, false, 8, 2},
                    AccessCase{0x885F7C41, "ldxr w1, [x2]", 0x2000, false, 4, 1},
                    AccessCase{0x8805FC41, "stlxr w5, w1, [x2]", 0x2000, true, 4, 1},
                    AccessCase{0x58000801, "ldr x1, .+0x100 (literal)", kPc + 0x100, false, 8, 1},
                    AccessCase{0x4C407040, "ld1 {v0.16b}, [x2]", 0x2000, false, 0, 1},
                    AccessCase{0x4C9FA840, "st1 {v0.4s, v1.4s}, [x2], #32", 0x2000, true, 0, 1},
                    AccessCase{0xB9000BE1, "str w1, [sp, #8]", 0x8008, true, 4, 1}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(LoadStore, OtherInstructionsAccessNothing)
{
    for (uint32_t word : {0x8B030041U /* add */, 0x1E222820U /* fadd */, 0x14000000U /* b . */,
                          0xD53B4401U /* mrs */}) {
        EXPECT_FALSE(data_access(word, kPc, reg)) << std::hex << word;
    }
}

} // namespace a64_decode_test
