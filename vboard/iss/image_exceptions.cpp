// Exception entry and return of the EL3 core: the recompiler knows no exception levels, so
// the system takes every exception to EL3 through VBAR_EL3 and returns from it at ERET.
#include "input/numbers.h"
#include "iss/image_core.h"

#include "core/run_control.h"

namespace vboard::iss {

namespace {

// ESR_ELx (Arm ARM D17.2.37)
constexpr unsigned kEsrEcShift = 26;
constexpr uint64_t kEsrIl = 1ULL << 25; // a 32-bit instruction
constexpr uint64_t kEcUnknown = 0x00;
constexpr uint64_t kEcFpAccess = 0x07;
constexpr uint64_t kEcSvc64 = 0x15;
constexpr uint64_t kEcDataAbortSameEl = 0x25;
constexpr uint64_t kEcBrk = 0x3C;
// Fault status codes of the abort ISS, bits 5:0 (Arm ARM D17.2.37)
constexpr uint64_t kFscTranslation = 0x04; // + level
constexpr uint64_t kIssWnR = 1ULL << 6;

// The synchronous vector of the current EL with SP_ELx, the only stack pointer the core
// uses, from VBAR (Arm ARM D1.10.2).
constexpr uint64_t kVectorCurrentElSpxSync = 0x200;

uint32_t immediate16(uint32_t word) { return (word >> 5) & 0xFFFF; }

} // namespace

// Exception entry to EL3, current level, as the architecture defines it (Arm ARM D1.10):
// syndrome, return address, saved PSTATE and fault address in the model's EL3 registers,
// DAIF masked, and the PC at the synchronous vector.
void ImageRunner::Core::take_exception(uint64_t ec, uint64_t iss, uint64_t return_address, std::optional<uint64_t> far,
                                       const std::string &what)
{
    if (stopping())
        return;
    const uint64_t vector = cpu.peek(SysReg::vbar_el3) + kVectorCurrentElSpxSync;
    if (return_address == vector) {
        fail(std::make_exception_ptr(CoreStopped{what + ", taken at its own vector", where(vector)}));
        return;
    }
    const uint64_t esr = (ec << kEsrEcShift) | kEsrIl | iss;
    cpu.poke(SysReg::esr_el3, esr);
    cpu.poke(SysReg::elr_el3, return_address);
    cpu.poke(SysReg::spsr_el3, pstate.read());
    if (far)
        cpu.poke(SysReg::far_el3, *far);
    pstate.set_daif(El3Pstate::kDaif);
    core->set_pc(vector);
    ++open_exceptions;
    last_exception = what;
    taken.push_back(TakenException{esr, return_address, far.value_or(0)});
}

void ImageRunner::Core::exception_return()
{
    pstate.write(cpu.peek(SysReg::spsr_el3));
    core->set_pc(cpu.peek(SysReg::elr_el3));
    if (open_exceptions > 0)
        --open_exceptions;
}

// The core has stopped on the instruction whose access was undone: a translation fault is
// a data abort; nothing at the address stops the core for good.
void ImageRunner::Core::take_aborted_access()
{
    if (!aborted)
        return;
    const AbortedAccess a = *aborted;
    aborted.reset();
    const uint64_t pc = core->pc();
    if (!a.fault_level)
        throw CoreStopped{"data abort at " + hex(a.address),
                          std::to_string(a.size * 8) + "-bit " + (a.is_write ? "write" : "read") + " at " + where(pc)};
    take_exception(kEcDataAbortSameEl, (kFscTranslation + *a.fault_level) | (a.is_write ? kIssWnR : 0), pc, a.address,
                   "data abort at " + hex(a.address));
}

void ImageRunner::Core::undefined_instruction(uint64_t pc)
{
    take_exception(kEcUnknown, 0, pc, std::nullopt, "undefined instruction at " + hex(pc));
}

void ImageRunner::Core::fp_access_trap(uint64_t pc)
{
    take_exception(kEcFpAccess, 0, pc, std::nullopt, "floating-point access at " + hex(pc));
}

// The return address is the next instruction's, where the core's PC already is.
void ImageRunner::Core::supervisor_call(uint32_t imm)
{
    try {
        const uint64_t next = core->pc();
        take_exception(kEcSvc64, imm, next, std::nullopt, "supervisor call at " + hex(next - 4));
    } catch (...) {
        fail(std::current_exception());
    }
}

void ImageRunner::Core::exception(uint64_t pc, CoreException what)
{
    try {
        switch (what) {
        case CoreException::Undefined:
            return undefined_instruction(pc);
        case CoreException::Breakpoint:
            return take_exception(kEcBrk, immediate16(memory_word(pc)), pc, std::nullopt, "breakpoint at " + hex(pc));
        case CoreException::Hint:
            return core->set_pc(pc + 4);
        case CoreException::NoExecute:
            return fail(std::make_exception_ptr(
                CoreStopped{"data abort at " + hex(pc), "instruction fetch at " + where(pc)}));
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

} // namespace vboard::iss
