// The core's system registers and maintenance operations: the EL3 registers live in the
// CPU model, and a write to one changes what it controls in the emulated core (the
// floating-point trap, the return state of ERET, the live translation).
#include "iss/image_core.h"

#include "iss/el3_pstate.h"

namespace vboard::iss {

namespace {

constexpr SysEncoding kCntpct{3, 3, 14, 0, 1};
constexpr unsigned kSysOp1El3 = 6; // op1 of the system instructions that only EL3 executes
constexpr uint64_t kCptrTfp = 1ULL << 10;

} // namespace

void ImageRunner::Core::write_rt(uc_arm64_reg rt, uint64_t value)
{
    if (rt != UC_ARM64_REG_XZR)
        set_reg(rt, value);
}

uint32_t ImageRunner::Core::sysreg(bool is_read, uc_arm64_reg rt, const uc_arm64_cp_reg &cp)
{
    if (stopping())
        return 1;
    try {
        const SysEncoding e{cp.op0, cp.op1, cp.crn, cp.crm, cp.op2};
        if (is_read && e.op0 == kCntpct.op0 && e.op1 == kCntpct.op1 && e.crn == kCntpct.crn && e.crm == kCntpct.crm &&
            e.op2 == kCntpct.op2) {
            write_rt(rt, cpu.read(SysReg::cntpct_el0, reg(UC_ARM64_REG_PC)));
            stop_if_wanted();
            return 1;
        }
        const SysRegAccess access = classify_sysreg(e, is_read);
        const uint64_t pc = reg(UC_ARM64_REG_PC);
        if (access.kind == SysRegAccess::Kind::Native)
            return 0;
        if (access.kind == SysRegAccess::Kind::FloatingPoint) {
            if (!fp_trap_on)
                return 0;
            fp_access_trap(pc);
            return 1;
        }
        if (is_read) {
            write_rt(rt, cpu.read(access.reg));
        } else {
            cpu.write(access.reg, rt == UC_ARM64_REG_XZR ? 0 : cp.val);
            apply(access.reg, cpu.peek(access.reg));
        }
        if (!access.el1_accessible && !stopping())
            set_reg(UC_ARM64_REG_PC, pc + 4);
        else
            stop_if_wanted();
        return 1;
    } catch (...) {
        fail(std::current_exception());
        return 1;
    }
}

uint32_t ImageRunner::Core::sys(const uc_arm64_cp_reg &cp)
{
    if (stopping())
        return 1;
    try {
        const std::optional<Maintenance> op = classify_sys(SysEncoding{cp.op0, cp.op1, cp.crn, cp.crm, cp.op2});
        if (!op)
            return 0;
        // The CPU model logs the operation and applies the data-cache ones to its cache;
        // the TLB operations drop the memory attributes kept here. The EL3 TLB
        // operations do not exist at EL1, where the core steps over them.
        cpu.maintain(*op, cp.val);
        if (*op == Maintenance::TlbiAlle3 || *op == Maintenance::TlbiAlle3is)
            translation.forget();
        if (cp.op1 == kSysOp1El3 && !stopping())
            set_reg(UC_ARM64_REG_PC, reg(UC_ARM64_REG_PC) + 4);
        return 1;
    } catch (...) {
        fail(std::current_exception());
        return 1;
    }
}

// What an EL3 register write changes in the emulated core.
void ImageRunner::Core::apply(SysReg written, uint64_t value)
{
    switch (written) {
    case SysReg::sctlr_el3:
    case SysReg::ttbr0_el3:
    case SysReg::tcr_el3:
    case SysReg::mair_el3:
        translation.forget();
        break;
    case SysReg::cptr_el3:
        set_fp_trap((value & kCptrTfp) != 0);
        break;
    case SysReg::elr_el3:
        set_reg(UC_ARM64_REG_ELR_EL1, value);
        break;
    case SysReg::spsr_el3:
        write_cp(kSpsrEl1, el1_spsr(value));
        break;
    default:
        break;
    }
}

// The emulated core never traps floating point, so while CPTR_EL3.TFP is set every SIMD
// and floating-point instruction of the image carries a hook that takes the trap.
// Translated code keeps its hooks until the core restarts with a cleared cache.
void ImageRunner::Core::set_fp_trap(bool on)
{
    if (on == fp_trap_on)
        return;
    fp_trap_on = on;
    if (on) {
        for (uint64_t site : fp_sites) {
            fp_hooks.emplace_back();
            add_code_hook(site, &Core::fp_site_hook, &fp_hooks.back());
        }
    } else {
        for (uc_hook h : fp_hooks)
            uc_hook_del(uc, h);
        fp_hooks.clear();
    }
    restart_wanted = true;
}

uint32_t ImageRunner::Core::mrs_hook(uc_engine *, uc_arm64_reg rt, const uc_arm64_cp_reg *cp, void *self)
{
    return static_cast<Core *>(self)->sysreg(true, rt, *cp);
}

uint32_t ImageRunner::Core::msr_hook(uc_engine *, uc_arm64_reg rt, const uc_arm64_cp_reg *cp, void *self)
{
    return static_cast<Core *>(self)->sysreg(false, rt, *cp);
}

uint32_t ImageRunner::Core::sys_hook(uc_engine *, uc_arm64_reg, const uc_arm64_cp_reg *cp, void *self)
{
    return static_cast<Core *>(self)->sys(*cp);
}

void ImageRunner::Core::fp_site_hook(uc_engine *, uint64_t address, uint32_t, void *self)
{
    auto *core = static_cast<Core *>(self);
    if (core->fp_trap_on)
        core->fp_access_trap(address);
}

} // namespace vboard::iss
