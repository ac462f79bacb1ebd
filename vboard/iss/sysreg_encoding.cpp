// Encodings from the Arm ARM, section D17 (AArch64 system registers) and C5.3 (system
// instructions).
#include "iss/sysreg_encoding.h"

namespace vboard::iss {

namespace {

// Packs the five fields into 16 bits: op0 from bit 14, op1 from 11, CRn from 7, CRm from 3, op2
// from 0. FPCR (3, 3, 4, 4, 0) gives 0xC000 + 0x1800 + 0x200 + 0x20 = 0xDA20. The fields are not
// masked, so one above its width (op1 or op2 above 7, CRn or CRm above 15) would run into its
// neighbour and could match another register's key.
constexpr uint32_t key(unsigned op0, unsigned op1, unsigned crn, unsigned crm, unsigned op2)
{
    return (op0 << 14) | (op1 << 11) | (crn << 7) | (crm << 3) | op2;
}

uint32_t key(const SysEncoding &e) { return key(e.op0, e.op1, e.crn, e.crm, e.op2); }

struct ModelRegister {
    uint32_t key;
    SysReg reg;
};

// DBGDTRRX_EL0 and DBGDTRTX_EL0 share one encoding: reads receive, writes transmit.
constexpr uint32_t kDbgDtr = key(2, 3, 0, 5, 0);

// Searched from the top by classify_sysreg(), with no order needed among the rows. A register
// missing here is not an error: it is classified as the core's own. The debug data register stays
// out because a row holds one SysReg, whatever the direction of the access.
constexpr ModelRegister kModelRegisters[] = {
    {key(3, 3, 14, 0, 0), SysReg::cntfrq_el0},
    {key(3, 3, 14, 0, 1), SysReg::cntpct_el0},
    {key(3, 0, 0, 0, 5), SysReg::mpidr_el1},
    {key(3, 0, 4, 2, 2), SysReg::currentel},
    {key(2, 3, 0, 1, 0), SysReg::mdccsr_el0},
    {key(3, 6, 1, 0, 0), SysReg::sctlr_el3},
    {key(3, 6, 1, 1, 0), SysReg::scr_el3},
    {key(3, 6, 1, 1, 2), SysReg::cptr_el3},
    {key(3, 6, 12, 0, 0), SysReg::vbar_el3},
    {key(3, 6, 5, 2, 0), SysReg::esr_el3},
    {key(3, 6, 4, 0, 1), SysReg::elr_el3},
    {key(3, 6, 4, 0, 0), SysReg::spsr_el3},
    {key(3, 6, 6, 0, 0), SysReg::far_el3},
    {key(3, 6, 2, 0, 2), SysReg::tcr_el3},
    {key(3, 6, 10, 2, 0), SysReg::mair_el3},
    {key(3, 6, 2, 0, 0), SysReg::ttbr0_el3},
    {key(3, 1, 0, 0, 1), SysReg::clidr_el1},
    {key(3, 2, 0, 0, 0), SysReg::csselr_el1},
    {key(3, 1, 0, 0, 0), SysReg::ccsidr_el1},
    {key(3, 3, 9, 12, 0), SysReg::pmcr_el0},
    {key(3, 6, 12, 12, 5), SysReg::icc_sre_el3},
    {key(3, 0, 12, 12, 5), SysReg::icc_sre_el1},
    {key(3, 0, 12, 12, 6), SysReg::icc_igrpen0_el1},
    {key(3, 6, 12, 12, 7), SysReg::icc_igrpen1_el3},
    {key(3, 0, 4, 6, 0), SysReg::icc_pmr_el1},
};

constexpr uint32_t kFpcr = key(3, 3, 4, 4, 0);
constexpr uint32_t kFpsr = key(3, 3, 4, 4, 1);

// One row ties a packed SYS encoding to its operation; the keys come from the same key() as the
// lookup, so both sides agree on the layout.
struct MaintenanceOp {
    uint32_t key;
    Maintenance op;
};

// SYS encodings have op0 = 1.
constexpr MaintenanceOp kMaintenanceOps[] = {
    {key(1, 0, 7, 6, 2), Maintenance::DcIsw},      {key(1, 0, 7, 14, 2), Maintenance::DcCisw},
    {key(1, 0, 7, 10, 2), Maintenance::DcCsw},     {key(1, 0, 7, 6, 1), Maintenance::DcIvac},
    {key(1, 3, 7, 14, 1), Maintenance::DcCivac},   {key(1, 3, 7, 10, 1), Maintenance::DcCvac},
    {key(1, 3, 7, 11, 1), Maintenance::DcCvau},    {key(1, 0, 7, 5, 0), Maintenance::IcIallu},
    {key(1, 0, 7, 1, 0), Maintenance::IcIalluis},  {key(1, 3, 7, 5, 1), Maintenance::IcIvau},
    {key(1, 6, 8, 7, 0), Maintenance::TlbiAlle3},  {key(1, 6, 8, 3, 0), Maintenance::TlbiAlle3is},
};

} // namespace

// Tries the debug data register first, then the table, then the floating-point pair. Only the
// first of these looks at is_read; every other encoding gets the same answer for MRS and MSR.
SysRegAccess classify_sysreg(const SysEncoding &encoding, bool is_read)
{
    const uint32_t k = key(encoding);
    if (k == kDbgDtr)
        return SysRegAccess{SysRegAccess::Kind::Model, is_read ? SysReg::dbgdtrrx_el0 : SysReg::dbgdtrtx_el0};
    for (const ModelRegister &r : kModelRegisters) {
        if (r.key == k)
            return SysRegAccess{SysRegAccess::Kind::Model, r.reg};
    }
    // `reg` keeps its default SysReg::count_ here and in the Native case, so a caller must look at
    // the kind before using it.
    if (k == kFpcr || k == kFpsr)
        return SysRegAccess{SysRegAccess::Kind::FloatingPoint};
    return SysRegAccess{SysRegAccess::Kind::Native};
}

// An encoding outside the table gives nullopt, which means the core executes the instruction
// itself, not that it is invalid.
std::optional<Maintenance> classify_sys(const SysEncoding &encoding)
{
    const uint32_t k = key(encoding);
    for (const MaintenanceOp &m : kMaintenanceOps) {
        if (m.key == k)
            return m.op;
    }
    return std::nullopt;
}

} // namespace vboard::iss
