// The system instructions the core leaves to the system: the EL3 registers live in the CPU
// model, and a write to one changes what it controls (the floating-point trap, the live
// translation); the interrupt masks are PSTATE's (el3_pstate.h); ERET returns from an
// exception. Anything else the recompiler does not know is undefined.
#include "iss/image_core.h"

#include "iss/a64_decode.h"

namespace vboard::iss {

namespace {

constexpr SysEncoding kCntpct{3, 3, 14, 0, 1};
constexpr SysEncoding kDaif{3, 3, 4, 2, 1};
// MSR (immediate) of DAIFSet and DAIFClr: op1 3, op2 6 and 7; the immediate is D, A, I, F.
constexpr unsigned kDaifImmediateOp1 = 3;
constexpr unsigned kDaifSetOp2 = 6;
constexpr unsigned kDaifClearOp2 = 7;
constexpr unsigned kDaifShift = 6;
constexpr uint64_t kCptrTfp = 1ULL << 10;

bool same(const SysEncoding &a, const SysEncoding &b)
{
    return a.op0 == b.op0 && a.op1 == b.op1 && a.crn == b.crn && a.crm == b.crm && a.op2 == b.op2;
}

} // namespace

void ImageRunner::Core::execute(uint64_t pc, uint32_t word)
{
    if (word == kInsnEret)
        return exception_return();
    const auto insn = system_instruction(word);
    bool done = false;
    if (insn) {
        switch (insn->kind) {
        case SystemInstruction::Kind::Mrs:
        case SystemInstruction::Kind::Msr:
            done = system_register(pc, insn->kind == SystemInstruction::Kind::Mrs, insn->encoding, insn->rt);
            break;
        case SystemInstruction::Kind::Sys:
            done = maintenance(insn->encoding, insn->rt);
            break;
        case SystemInstruction::Kind::MsrImmediate:
            done = pstate_field(insn->encoding);
            break;
        }
    }
    if (!done)
        return undefined_instruction(pc);
    if (!stopping())
        core->set_pc(pc + 4);
}

bool ImageRunner::Core::system_register(uint64_t pc, bool is_read, const SysEncoding &e, unsigned rt)
{
    const SysRegAccess access = classify_sysreg(e, is_read);
    switch (access.kind) {
    case SysRegAccess::Kind::Model:
        if (is_read) {
            // A counter wait is a run of reads from one instruction.
            set_general_register(rt, same(e, kCntpct) ? cpu.read(SysReg::cntpct_el0, pc) : cpu.read(access.reg));
        } else {
            cpu.write(access.reg, general_register(rt));
            apply(access.reg, cpu.peek(access.reg));
        }
        return true;
    case SysRegAccess::Kind::FloatingPoint: // only while trapped: traps_fp() caught it
        return false;
    case SysRegAccess::Kind::Native:
        if (!same(e, kDaif))
            return false;
        if (is_read)
            set_general_register(rt, pstate.daif());
        else
            pstate.set_daif(general_register(rt));
        return true;
    }
    return false;
}

// The CPU model logs the operation and applies the data-cache ones to its cache; the TLB
// operations drop the walks kept here.
bool ImageRunner::Core::maintenance(const SysEncoding &e, unsigned rt)
{
    const std::optional<Maintenance> op = classify_sys(e);
    if (!op)
        return false;
    cpu.maintain(*op, general_register(rt));
    if (*op == Maintenance::TlbiAlle3 || *op == Maintenance::TlbiAlle3is)
        translation.forget();
    return true;
}

bool ImageRunner::Core::pstate_field(const SysEncoding &e)
{
    if (e.op1 != kDaifImmediateOp1 || (e.op2 != kDaifSetOp2 && e.op2 != kDaifClearOp2))
        return false;
    const uint64_t bits = uint64_t{e.crm} << kDaifShift;
    pstate.set_daif(e.op2 == kDaifSetOp2 ? pstate.daif() | bits : pstate.daif() & ~bits);
    return true;
}

// What an EL3 register write changes in the core.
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
    default:
        break;
    }
}

// The recompiler never traps floating point: while CPTR_EL3.TFP is set, the core is handed
// the image's SIMD and floating-point instructions as words that reach the system
// (image_code_words.cpp), so the code translated before the change goes.
void ImageRunner::Core::set_fp_trap(bool on)
{
    if (on == fp_trap_on)
        return;
    fp_trap_on = on;
    core->invalidate_all();
}

} // namespace vboard::iss
