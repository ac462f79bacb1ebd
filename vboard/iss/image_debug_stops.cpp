// The debugger's hold on the core: it stops before the first instruction, at breakpoints,
// after a step and when it interrupts, and the core runs on only as it says.
#include "iss/image_core.h"

namespace vboard::iss {

void ImageRunner::Core::attach(Debugger &d)
{
    debugger = &d;
    debug_access = std::make_unique<CoreDebugAccess>(
        uc, std::vector<CoreDebugAccess::Region>{{kOcmBase, kOcmSize}, {kDdr0Base, kDdr0Size}, {kDdr1Base, kDdr1Size}},
        CoreDebugAccess::Region{kOcmBase, kOcmSize});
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
    if (how != Debugger::Resume::Kill) {
        debug_access->resuming(reg(UC_ARM64_REG_PC), how == Debugger::Resume::Step);
        // A stop from another thread may land inside a device access (see
        // stop_if_wanted): the debugger's first ask is taken at the core's next
        // system-register access, which the firmware makes all the time (the counter,
        // the debug channel). A core that makes none before the debugger asks again,
        // 10 ms later (a loop on itself), is stopped from the debugger's thread.
        debugger->running([this] {
            if (interrupt_requested.exchange(true))
                uc_emu_stop(uc);
        });
    }
    return how;
}

// Why the core stopped for the debugger, if it did.
std::optional<Debugger::StopCause> ImageRunner::Core::debug_stop_cause(bool step) const
{
    if (!debugger)
        return std::nullopt;
    if (debug_access->stopped_at_breakpoint())
        return Debugger::StopCause::Breakpoint;
    if (step)
        return Debugger::StopCause::Step;
    if (interrupt_requested)
        return Debugger::StopCause::Interrupt;
    return std::nullopt;
}

} // namespace vboard::iss
