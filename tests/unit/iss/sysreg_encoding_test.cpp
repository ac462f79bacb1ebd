// Who serves each system register and system instruction of the firmware when the image
// runs on the core model. The words come from the GNU assembler for AArch64; the fields
// are taken from them as the MRS, MSR and SYS encodings place them (Arm ARM C6.2).
#include "iss/sysreg_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace sysreg_encoding_test {

using vboard::Maintenance;
using vboard::SysReg;
using vboard::iss::classify_sys;
using vboard::iss::classify_sysreg;
using vboard::iss::SysEncoding;
using vboard::iss::SysRegAccess;

// Each field is shifted down and masked: op0 from bits 20:19, op1 from 18:16, CRn from 15:12, CRm
// from 11:8 and op2 from 7:5. For 0xD51E1140 (msr cptr_el3, x0) that gives 3, 6, 1, 1, 2. The
// general register in bits 4:0 is dropped, because it has no part in naming the target.
SysEncoding fields(uint32_t word)
{
    return SysEncoding{(word >> 19) & 3, (word >> 16) & 7, (word >> 12) & 0xF, (word >> 8) & 0xF, (word >> 5) & 7};
}

// Bit 21 is set in MRS and clear in MSR: 0xD53E5200 is a read, 0xD51E1000 a write. The bit is no
// part of SysEncoding, so the classifier takes it as a separate argument.
bool is_read(uint32_t word) { return (word >> 21) & 1; }

struct RegisterCase {
    uint32_t word;
    const char *text;
    SysRegAccess::Kind kind;
    // Checked for rows of kind Model. The other rows carry count_ to fill the field, and the test
    // does not look at it there.
    SysReg reg;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RegisterCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RegisterCase &c, std::ostream *os) { *os << c.text; }

class SystemRegister : public testing::TestWithParam<RegisterCase> {};

// Both arguments of the classifier are derived from the one instruction word, so a row cannot pair
// an encoding with the wrong direction.
TEST_P(SystemRegister, ReachesItsOwner)
{
    const RegisterCase &c = GetParam();
    const SysRegAccess access = classify_sysreg(fields(c.word), is_read(c.word));
    EXPECT_EQ(access.kind, c.kind) << c.text;
    // FloatingPoint and Native rows end at the kind. Comparing names rather than enumerators makes
    // a mismatch print two readable register names.
    if (c.kind == SysRegAccess::Kind::Model) {
        EXPECT_STREQ(vboard::sysreg_name(access.reg), vboard::sysreg_name(c.reg)) << c.text;
    }
}

constexpr auto kModel = SysRegAccess::Kind::Model;

// The rows 0xD5130500 and 0xD5330500 have equal fields (2, 3, 0, 5, 0) and differ in bit 21, so
// the direction alone tells dbgdtrtx_el0 from dbgdtrrx_el0. Test names are built from the index,
// since the assembler texts hold spaces and commas, which GoogleTest refuses in a name; inserting
// a row renumbers the cases after it.
INSTANTIATE_TEST_SUITE_P(
    Encodings, SystemRegister,
    testing::Values(RegisterCase{0xD53BE000, "mrs x0, cntfrq_el0", kModel, SysReg::cntfrq_el0},
                    RegisterCase{0xD53BE020, "mrs x0, cntpct_el0", kModel, SysReg::cntpct_el0},
                    RegisterCase{0xD53800A0, "mrs x0, mpidr_el1", kModel, SysReg::mpidr_el1},
                    RegisterCase{0xD5384240, "mrs x0, currentel", kModel, SysReg::currentel},
                    RegisterCase{0xD5330100, "mrs x0, mdccsr_el0", kModel, SysReg::mdccsr_el0},
                    RegisterCase{0xD5130500, "msr dbgdtrtx_el0, x0", kModel, SysReg::dbgdtrtx_el0},
                    RegisterCase{0xD5330500, "mrs x0, dbgdtrrx_el0", kModel, SysReg::dbgdtrrx_el0},
                    RegisterCase{0xD51E1000, "msr sctlr_el3, x0", kModel, SysReg::sctlr_el3},
                    RegisterCase{0xD51E1100, "msr scr_el3, x0", kModel, SysReg::scr_el3},
                    RegisterCase{0xD51E1140, "msr cptr_el3, x0", kModel, SysReg::cptr_el3},
                    RegisterCase{0xD51EC000, "msr vbar_el3, x0", kModel, SysReg::vbar_el3},
                    RegisterCase{0xD53E5200, "mrs x0, esr_el3", kModel, SysReg::esr_el3},
                    RegisterCase{0xD53E4020, "mrs x0, elr_el3", kModel, SysReg::elr_el3},
                    RegisterCase{0xD53E4000, "mrs x0, spsr_el3", kModel, SysReg::spsr_el3},
                    RegisterCase{0xD53E6000, "mrs x0, far_el3", kModel, SysReg::far_el3},
                    RegisterCase{0xD51E2040, "msr tcr_el3, x0", kModel, SysReg::tcr_el3},
                    RegisterCase{0xD51EA200, "msr mair_el3, x0", kModel, SysReg::mair_el3},
                    RegisterCase{0xD51E2000, "msr ttbr0_el3, x0", kModel, SysReg::ttbr0_el3},
                    RegisterCase{0xD5390020, "mrs x0, clidr_el1", kModel, SysReg::clidr_el1},
                    RegisterCase{0xD51A0000, "msr csselr_el1, x0", kModel, SysReg::csselr_el1},
                    RegisterCase{0xD5390000, "mrs x0, ccsidr_el1", kModel, SysReg::ccsidr_el1},
                    RegisterCase{0xD53B9C00, "mrs x0, pmcr_el0", kModel, SysReg::pmcr_el0},
                    RegisterCase{0xD53ECCA0, "mrs x0, icc_sre_el3", kModel, SysReg::icc_sre_el3},
                    RegisterCase{0xD538CCA0, "mrs x0, icc_sre_el1", kModel, SysReg::icc_sre_el1},
                    RegisterCase{0xD518CCC0, "msr icc_igrpen0_el1, x0", kModel, SysReg::icc_igrpen0_el1},
                    RegisterCase{0xD51ECCE0, "msr icc_igrpen1_el3, x0", kModel, SysReg::icc_igrpen1_el3},
                    RegisterCase{0xD5184600, "msr icc_pmr_el1, x0", kModel, SysReg::icc_pmr_el1},
                    RegisterCase{0xD53B4400, "mrs x0, fpcr", SysRegAccess::Kind::FloatingPoint, SysReg::count_},
                    RegisterCase{0xD51B4420, "msr fpsr, x0", SysRegAccess::Kind::FloatingPoint, SysReg::count_},
                    RegisterCase{0xD53B4220, "mrs x0, daif", SysRegAccess::Kind::Native, SysReg::count_},
                    RegisterCase{0xD53B4200, "mrs x0, nzcv", SysRegAccess::Kind::Native, SysReg::count_}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

struct SysCase {
    uint32_t word;
    const char *text;
    // Empty when classify_sys has to decline the instruction and leave it to the core.
    std::optional<Maintenance> op;
};

void PrintTo(const SysCase &c, std::ostream *os) { *os << c.text; }

class SystemInstruction : public testing::TestWithParam<SysCase> {};

TEST_P(SystemInstruction, IsLoggedOrLeftToTheCore)
{
    const SysCase &c = GetParam();
    // These words are all SYS forms, with op0 1 and bit 21 clear, so no direction is passed.
    // 0xD5087640 (dc isw, x0) gives 1, 0, 7, 6, 2.
    const auto op = classify_sys(fields(c.word));
    // Has to be fatal: once it has passed, a value in op means that c.op holds one too, so
    // dereferencing c.op below is valid.
    ASSERT_EQ(op.has_value(), c.op.has_value()) << c.text;
    if (op) {
        EXPECT_STREQ(vboard::maintenance_name(*op), vboard::maintenance_name(*c.op)) << c.text;
    }
}

// Operations can differ in a single field: dc cvac and dc zva agree in op0, op1, CRn and op2 and
// part at CRm, 10 against 4, yet the first must be recognised and the second must give no value.
// The words ending in 1F name register 31, as those operations take no operand.
INSTANTIATE_TEST_SUITE_P(Encodings, SystemInstruction,
                         testing::Values(SysCase{0xD5087640, "dc isw, x0", Maintenance::DcIsw},
                                         SysCase{0xD5087E40, "dc cisw, x0", Maintenance::DcCisw},
                                         SysCase{0xD5087A40, "dc csw, x0", Maintenance::DcCsw},
                                         SysCase{0xD5087620, "dc ivac, x0", Maintenance::DcIvac},
                                         SysCase{0xD50B7E20, "dc civac, x0", Maintenance::DcCivac},
                                         SysCase{0xD50B7A20, "dc cvac, x0", Maintenance::DcCvac},
                                         SysCase{0xD50B7B20, "dc cvau, x0", Maintenance::DcCvau},
                                         SysCase{0xD508751F, "ic iallu", Maintenance::IcIallu},
                                         SysCase{0xD508711F, "ic ialluis", Maintenance::IcIalluis},
                                         SysCase{0xD50B7520, "ic ivau, x0", Maintenance::IcIvau},
                                         SysCase{0xD50E871F, "tlbi alle3", Maintenance::TlbiAlle3},
                                         SysCase{0xD50E831F, "tlbi alle3is", Maintenance::TlbiAlle3is},
                                         SysCase{0xD50B7420, "dc zva, x0 (the core's own)", std::nullopt}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace sysreg_encoding_test
