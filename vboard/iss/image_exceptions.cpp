// Exception entry with the EL3 personality the firmware expects: the emulated core takes
// its exceptions at EL1, and the hooks turn each into an entry to EL3 through VBAR_EL3.
#include "iss/image_core.h"
#include "numbers.h"

#include "core/run_control.h"
#include "iss/el3_pstate.h"

namespace vboard::iss {

namespace {

// Exception numbers of the emulator's core (its target/arm), as UC_HOOK_INTR reports them.
constexpr uint32_t kExcpUdef = 1;
constexpr uint32_t kExcpSwi = 2;
constexpr uint32_t kExcpPrefetchAbort = 3;
constexpr uint32_t kExcpDataAbort = 4;
constexpr uint32_t kExcpBkpt = 7;

// ESR_ELx (Arm ARM D17.2.37)
constexpr unsigned kEsrEcShift = 26;
constexpr uint64_t kEsrIl = 1ULL << 25; // a 32-bit instruction
constexpr uint64_t kEcUnknown = 0x00;
constexpr uint64_t kEcFpAccess = 0x07;
constexpr uint64_t kEcSvc64 = 0x15;
constexpr uint64_t kEcInstructionAbortSameEl = 0x21;
constexpr uint64_t kEcDataAbortSameEl = 0x25;
constexpr uint64_t kEcBrk = 0x3C;
// Fault status codes of the abort ISS, bits 5:0 (Arm ARM D17.2.37)
constexpr uint64_t kFscTranslation = 0x04; // + level
constexpr uint64_t kFscPermission = 0x0C;  // + level
constexpr uint64_t kFscAlignment = 0x21;
constexpr uint64_t kIssWnR = 1ULL << 6;

// PSTATE as SPSR holds it (Arm ARM C5.2.18)
constexpr uint64_t kPstateNzcv = 0xF0000000;
constexpr uint64_t kPstateDaif = 0x3C0;
constexpr uint64_t kPstateSpSel = 0x1; // M[0]: SP_ELx selected
constexpr uint64_t kModeEl1h = 0x5;

// Exception vector offsets from VBAR (Arm ARM D1.10.2)
constexpr uint64_t kVectorCurrentElSp0Sync = 0x000;
constexpr uint64_t kVectorCurrentElSpxSync = 0x200;

} // namespace

// Exception entry to EL3, current level, as the architecture defines it (Arm ARM D1.10):
// syndrome, return address, saved PSTATE and fault address in the model's EL3 registers,
// the same return state in ELR_EL1 and SPSR_EL1 for the guest's ERET, DAIF masked, and
// the PC at the synchronous vector for the stack pointer in use.
void ImageRunner::Core::take_exception(uint64_t ec, uint64_t iss, uint64_t return_address, std::optional<uint64_t> far,
                                       const std::string &what)
{
    if (stopping())
        return;
    const uint64_t pstate = reg(UC_ARM64_REG_PSTATE);
    const uint64_t vector =
        cpu.peek(SysReg::vbar_el3) + ((pstate & kPstateSpSel) ? kVectorCurrentElSpxSync : kVectorCurrentElSp0Sync);
    if (return_address == vector) {
        fail(std::make_exception_ptr(CoreStopped{what + ", taken at its own vector", where(vector)}));
        return;
    }
    const uint64_t esr = (ec << kEsrEcShift) | kEsrIl | iss;
    cpu.poke(SysReg::esr_el3, esr);
    cpu.poke(SysReg::elr_el3, return_address);
    cpu.poke(SysReg::spsr_el3, el3_spsr(pstate));
    if (far)
        cpu.poke(SysReg::far_el3, *far);
    set_reg(UC_ARM64_REG_ELR_EL1, return_address);
    write_cp(kSpsrEl1, pstate);
    set_reg(UC_ARM64_REG_PSTATE, (pstate & kPstateNzcv) | kPstateDaif | kModeEl1h);
    set_reg(UC_ARM64_REG_PC, vector);
    ++open_exceptions;
    last_exception = what;
    taken.push_back(TakenException{esr, return_address, far.value_or(0)});
}

void ImageRunner::Core::data_abort(uint64_t pc)
{
    const auto access = data_access(read_insn(pc), pc, [this](unsigned n, bool stack_pointer) {
        return general_register(n, stack_pointer);
    });
    const uint64_t far = access ? access->address : 0;
    const WalkResult w = translation.walk(far);
    const uint64_t fsc = w.mapped ? kFscAlignment : kFscTranslation + w.level;
    const uint64_t wnr = access && access->is_write ? kIssWnR : 0;
    take_exception(kEcDataAbortSameEl, fsc | wnr, pc, far, "data abort at " + hex(far));
}

void ImageRunner::Core::instruction_abort(uint64_t pc)
{
    const WalkResult w = translation.walk(pc);
    const uint64_t fsc = w.mapped ? kFscPermission + w.level : kFscTranslation + w.level;
    take_exception(kEcInstructionAbortSameEl, fsc, pc, pc, "instruction abort at " + hex(pc));
}

// A bus access that the live tables leave invalid at `level`: a translation fault of the
// instruction under way.
void ImageRunner::Core::untranslated_access(uint64_t address, bool is_write, unsigned level)
{
    take_exception(kEcDataAbortSameEl, (kFscTranslation + level) | (is_write ? kIssWnR : 0),
                   access_under_way(address).pc, address, "data abort at " + hex(address));
}

void ImageRunner::Core::fp_access_trap(uint64_t pc)
{
    take_exception(kEcFpAccess, 0, pc, std::nullopt, "floating-point access at " + hex(pc));
}

void ImageRunner::Core::interrupt(uint32_t intno)
{
    try {
        const uint64_t pc = reg(UC_ARM64_REG_PC);
        if (stopping()) {
            uc_emu_stop(uc);
            return;
        }
        const uint32_t insn = read_insn(pc);
        switch (intno) {
        case kExcpUdef:
            take_exception(kEcUnknown, 0, pc, std::nullopt, "undefined instruction at " + hex(pc));
            break;
        case kExcpBkpt:
            take_exception(kEcBrk, (insn >> 5) & 0xFFFF, pc, std::nullopt, "breakpoint at " + hex(pc));
            break;
        case kExcpSwi: // the return address is the next instruction
            take_exception(kEcSvc64, (read_insn(pc - 4) >> 5) & 0xFFFF, pc, std::nullopt,
                           "supervisor call at " + hex(pc - 4));
            break;
        case kExcpPrefetchAbort:
            instruction_abort(pc);
            break;
        case kExcpDataAbort:
            data_abort(pc);
            break;
        default:
            take_exception(kEcUnknown, 0, pc, std::nullopt, "exception " + std::to_string(intno) + " at " + hex(pc));
            break;
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

void ImageRunner::Core::interrupt_hook(uc_engine *, uint32_t intno, void *self)
{
    static_cast<Core *>(self)->interrupt(intno);
}

void ImageRunner::Core::eret_hook(uc_engine *, uint64_t, uint32_t, void *self)
{
    auto *core = static_cast<Core *>(self);
    if (core->open_exceptions > 0)
        --core->open_exceptions;
}

} // namespace vboard::iss
