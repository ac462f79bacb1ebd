// Instruction classes the EL3 system decodes itself: SIMD and floating-point use (the
// CPTR_EL3.TFP trap) and the fields of the system instructions it executes.
// The words come from the GNU assembler for AArch64.
#include "iss/a64_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace a64_decode_test {

using vboard::iss::SysEncoding;
using vboard::iss::system_instruction;
using vboard::iss::SystemInstruction;
using vboard::iss::uses_fp_simd;

// An instruction word, its assembler text for messages, and whether it must count as
// floating-point or SIMD use.
struct FpCase {
    uint32_t word;
    const char *text;
    bool fp;
};

void PrintTo(const FpCase &c, std::ostream *os) { *os << c.text; }

class FpSimd : public testing::TestWithParam<FpCase> {};

TEST_P(FpSimd, IsRecognised) { EXPECT_EQ(uses_fp_simd(GetParam().word), GetParam().fp) << GetParam().text; }

// The cases come in near pairs. "ldr d0" and "ldr w1" are both loads and differ in bit 26, which
// selects the vector registers: it is set in 0xFD400040 and clear in 0xB9400041. Moves between
// register files count as use even when the destination is a general register. Reading fpcr does
// not count, because mrs is a system instruction.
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

// A system instruction word with the kind, the five encoding fields and the register number the
// decoder must report.
struct SystemCase {
    uint32_t word;
    const char *text;
    SystemInstruction::Kind kind;
    SysEncoding encoding;
    unsigned rt;
};

void PrintTo(const SystemCase &c, std::ostream *os) { *os << c.text; }

class System : public testing::TestWithParam<SystemCase> {};

TEST_P(System, KindEncodingAndRegister)
{
    const SystemCase &c = GetParam();
    const auto insn = system_instruction(c.word);
    // Must be an ASSERT, because the result is dereferenced right after it.
    ASSERT_TRUE(insn) << c.text;
    EXPECT_EQ(insn->kind, c.kind) << c.text;
    const SysEncoding &e = insn->encoding;
    // Comparing arrays shows all five fields at once when one is wrong. The extra parentheses are
    // needed because the preprocessor would otherwise split the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ((std::array{e.op0, e.op1, e.crn, e.crm, e.op2}),
              (std::array{c.encoding.op0, c.encoding.op1, c.encoding.crn, c.encoding.crm, c.encoding.op2}))
        << c.text;
    EXPECT_EQ(insn->rt, c.rt) << c.text;
}

using Kind = SystemInstruction::Kind;

// The encoding is listed as op0, op1, CRn, CRm, op2. In 0xD53BE024 bits 20-19 give 3, bits 18-16
// give 3, bits 15-12 give 14, bits 11-8 give 0, bits 7-5 give 1, and the low five bits give
// register 4. Operations that take no register, such as "tlbi alle3", have 31 in that last field.
// For "msr daifclr, #4" the immediate is what crm holds.
INSTANTIATE_TEST_SUITE_P(
    A64, System,
    testing::Values(SystemCase{0xD53BE024, "mrs x4, cntpct_el0", Kind::Mrs, {3, 3, 14, 0, 1}, 4},
                    SystemCase{0xD51E1140, "msr cptr_el3, x0", Kind::Msr, {3, 6, 1, 1, 2}, 0},
                    SystemCase{0xD5130507, "msr dbgdtrtx_el0, x7", Kind::Msr, {2, 3, 0, 5, 0}, 7},
                    SystemCase{0xD53B4221, "mrs x1, daif", Kind::Mrs, {3, 3, 4, 2, 1}, 1},
                    SystemCase{0xD50B7E20, "dc civac, x0", Kind::Sys, {1, 3, 7, 14, 1}, 0},
                    SystemCase{0xD50E871F, "tlbi alle3", Kind::Sys, {1, 6, 8, 7, 0}, 31},
                    SystemCase{0xD508751F, "ic iallu", Kind::Sys, {1, 0, 7, 5, 0}, 31},
                    SystemCase{0xD50344FF, "msr daifclr, #4", Kind::MsrImmediate, {0, 3, 0, 4, 7}, 31}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(System, HintsBarriersAndOtherInstructionsAreNone)
{
    // The nop and the barriers are the close calls: they begin with 0xD503 just like "msr daifclr"
    // (0xD50344FF), yet must give no result. The other three words lie outside the system
    // instruction group altogether.
    for (uint32_t word : {0xD503201FU /* nop */, 0xD503379FU /* dsb nsh */, 0xD5033FDFU /* isb */,
                          0xD69F03E0U /* eret */, 0x8B030041U /* add */, 0x14000000U /* b . */}) {
        EXPECT_FALSE(system_instruction(word)) << std::hex << word;
    }
}

} // namespace a64_decode_test
