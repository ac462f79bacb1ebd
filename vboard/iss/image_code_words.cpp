// The words the core hands to the system. The recompiler translates what code_word()
// gives it; at the addresses and instructions the system handles itself, that is a word
// the recompiler does not know, so the core calls interpret() there with its registers
// exact, and interpret() looks at the image's own word. Which words those are depends on the watches, the breakpoints and the
// floating-point trap: when these change, the translated code of their addresses goes.
#include "iss/image_core.h"

#include "iss/a64_decode.h"

#include <algorithm>
#include <cstring>

namespace vboard::iss {

bool ImageRunner::Core::code_word(uint64_t address, uint32_t &word)
{
    const uint8_t *at = memory.at(address, sizeof word);
    if (!at)
        return false;
    std::memcpy(&word, at, sizeof word);
    if (handed_over(address, word))
        word = kInsnHandOver;
    return true;
}

// The words the system handles: where the core stops for good (the image's branches to
// themselves), the
// watched addresses and breakpoints, what the floating-point trap catches, and the system
// instructions the recompiler would execute without the board's models (the counter and
// its frequency, the cache maintenance).
bool ImageRunner::Core::handed_over(uint64_t address, uint32_t word) const
{
    if (stop_point_at(address) || traps_fp(word) || breakpoint_at(address) ||
        std::find(watched.begin(), watched.end(), address) != watched.end())
        return true;
    const auto insn = system_instruction(word);
    if (!insn)
        return false;
    switch (insn->kind) {
    case SystemInstruction::Kind::Mrs:
    case SystemInstruction::Kind::Msr:
        return classify_sysreg(insn->encoding, insn->kind == SystemInstruction::Kind::Mrs).kind ==
               SysRegAccess::Kind::Model;
    case SystemInstruction::Kind::Sys:
        return classify_sys(insn->encoding).has_value();
    case SystemInstruction::Kind::MsrImmediate:
        return false;
    }
    return false;
}

bool ImageRunner::Core::traps_fp(uint32_t word) const
{
    if (!fp_trap_on)
        return false;
    if (uses_fp_simd(word))
        return true;
    const auto insn = system_instruction(word);
    return insn &&
           (insn->kind == SystemInstruction::Kind::Mrs || insn->kind == SystemInstruction::Kind::Msr) &&
           classify_sysreg(insn->encoding, insn->kind == SystemInstruction::Kind::Mrs).kind ==
               SysRegAccess::Kind::FloatingPoint;
}

void ImageRunner::Core::interpret(uint64_t pc)
{
    if (stopping()) {
        core->halt();
        return;
    }
    try {
        // What the system does here may end what the direct window serves (a cache
        // operation, a change of the translation), as each call into the CPU model does.
        bus.close_direct_window();
        const uint32_t word = memory_word(pc);
        if (breakpoint_at(pc)) {
            breakpoint_hit = true;
            core->halt();
        } else if (std::find(watched.begin(), watched.end(), pc) != watched.end()) {
            pass_watch(pc);
        } else if (stop_point_at(pc)) {
            stop_point(pc);
        } else if (traps_fp(word)) {
            fp_access_trap(pc);
        } else {
            execute(pc, word);
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

// The first time the core reaches a watched address: it is recorded, and the instruction
// there is translated afresh, as the image has it, for the core to run on from it.
void ImageRunner::Core::pass_watch(uint64_t pc)
{
    reach(pc);
    if (stopping())
        return;
    watched.erase(std::find(watched.begin(), watched.end(), pc));
    core->invalidate(pc, sizeof(uint32_t));
    core->halt();
}

} // namespace vboard::iss
