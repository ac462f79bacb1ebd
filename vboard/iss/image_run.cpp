// The run: the core runs until the system ends it (the SC's last result, a stop point, a
// fault of the board) and runs on where it stopped for its own reasons (code to translate
// afresh, an access undone by a data abort); the stops of the image's own stop points, of
// watched addresses and of the no-progress guard.
#include "input/numbers.h"
#include "iss/image_core.h"

#include "core/run_control.h"

#include <algorithm>

namespace vboard::iss {

void ImageRunner::Core::run()
{
    if (!debugger)
        return run_core();
    try {
        run_core();
    } catch (const Stop &) {
        debugger->ended(std::nullopt);
        throw;
    } catch (const CoreStopped &stopped) {
        debugger->ended(stopped.reason + " at " + stopped.where);
        throw;
    } catch (const std::exception &error) {
        debugger->ended(std::string(error.what()));
        throw;
    }
}

void ImageRunner::Core::run_core()
{
    Debugger::Resume how = debug_stop(Debugger::StopCause::Reset);
    for (;;) {
        const uint64_t pc = core->pc();
        if (how == Debugger::Resume::Kill)
            throw CoreStopped{"killed by the debugger", where(pc)};
        const bool step = how == Debugger::Resume::Step;
        if (debugger && !step && interrupt_requested) {
            how = debug_stop(Debugger::StopCause::Interrupt);
            continue;
        }
        if (stall_stop_wanted)
            throw_stalled(pc);
        // A continue from a breakpoint runs its instruction first, as a step does.
        if (step || (debugger && debug_access->has_breakpoint(pc))) {
            single_stepping = true;
            core->step();
            single_stepping = false;
        } else {
            core->run();
        }
        take_aborted_access();
        if (pending) {
            std::exception_ptr error = pending;
            pending = nullptr;
            std::rethrow_exception(error);
        }
        if (const auto cause = debug_stop_cause(step)) {
            how = debug_stop(*cause);
            continue;
        }
        if (stall_stop_wanted)
            throw_stalled(core->pc());
    }
}

void ImageRunner::Core::stop_point(uint64_t address)
{
    // The core spins here for ever: it has stopped.
    const std::string reason = open_exceptions > 0 ? last_exception : "core stopped";
    fail(std::make_exception_ptr(CoreStopped{reason, where(address)}));
}

void ImageRunner::Core::reach(uint64_t address)
{
    if (std::find(reached.begin(), reached.end(), address) == reached.end())
        reached.push_back(address);
    if (std::find(stop_addresses.begin(), stop_addresses.end(), address) != stop_addresses.end())
        fail(std::make_exception_ptr(Stop{}));
}

// Called from the no-progress guard's thread.
void ImageRunner::Core::request_stall_stop(std::string reason)
{
    {
        std::lock_guard lock(stall_mutex);
        stall_reason = std::move(reason);
    }
    stall_stop_wanted = true;
    core->halt();
}

void ImageRunner::Core::throw_stalled(uint64_t pc)
{
    std::lock_guard lock(stall_mutex);
    const ElfSymbol *symbol = image.code_symbol_at(pc);
    throw CoreStopped{stall_reason, "PC " + hex(pc) + (symbol ? " in " + readable_symbol_name(symbol->name) : "")};
}

} // namespace vboard::iss
