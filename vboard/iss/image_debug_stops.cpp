// The debugger's hold on the core: it stops before the first instruction, at breakpoints,
// after a step and when it interrupts, and the core runs on only as it says.
#include "iss/image_core.h"

namespace vboard::iss {

void ImageRunner::Core::attach(Debugger &d)
{
    debugger = &d;
    debug_access = std::make_unique<CoreDebugAccess>(*core, pstate, memory, GuestMemory::Range{kOcmBase, kOcmSize});
}

// How the core goes on after it stopped for `cause`; it runs on when no debugger is attached.
Debugger::Resume ImageRunner::Core::debug_stop(Debugger::StopCause cause)
{
    if (!debugger)
        return Debugger::Resume::Continue;
    const Debugger::Resume how = debugger->stopped(cause, *debug_access);
    // The debugger has stopped listening for interrupts: one it sent as the core stopped
    // is spent.
    interrupt_requested = false;
    breakpoint_hit = false;
    if (how != Debugger::Resume::Kill) {
        // The core stops at the next block's start: a device access under way completes.
        debugger->running([this] {
            interrupt_requested = true;
            core->halt();
        });
    }
    return how;
}

// Why the core stopped for the debugger, if it did.
std::optional<Debugger::StopCause> ImageRunner::Core::debug_stop_cause(bool step) const
{
    if (!debugger)
        return std::nullopt;
    if (breakpoint_hit)
        return Debugger::StopCause::Breakpoint;
    if (step)
        return Debugger::StopCause::Step;
    if (interrupt_requested)
        return Debugger::StopCause::Interrupt;
    return std::nullopt;
}

// A breakpoint stops the core before its instruction, except in a step.
bool ImageRunner::Core::breakpoint_at(uint64_t address) const
{
    return debug_access && !single_stepping && debug_access->has_breakpoint(address);
}

} // namespace vboard::iss
