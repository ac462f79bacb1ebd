// The run: the core runs until a hook ends it (the SC's last result, a stop point, a fault
// of the board) and restarts where work cannot happen while it runs; the stops of the
// image's own stop points, of watched addresses and of the no-progress guard.
#include "iss/image_core.h"
#include "numbers.h"

#include "core/run_control.h"
#include "iss/core_model_library.h"

#include <algorithm>

namespace vboard::iss {

namespace {

constexpr uint64_t kNeverReached = ~0ULL - 3;

} // namespace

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
    set_reg(UC_ARM64_REG_PC, image.entry());
    Debugger::Resume how = debug_stop(Debugger::StopCause::Reset);
    for (;;) {
        const uint64_t pc = reg(UC_ARM64_REG_PC);
        if (how == Debugger::Resume::Kill)
            throw CoreStopped{"killed by the debugger", where(pc)};
        const bool step = how == Debugger::Resume::Step;
        if (debugger && !step && interrupt_requested) {
            how = debug_stop(Debugger::StopCause::Interrupt);
            continue;
        }
        if (stall_stop_wanted)
            throw_stalled(pc);
        const uc_err err = uc_emu_start(uc, pc, kNeverReached, 0, 0);
        if (debugger)
            debug_access->resumed();
        if (pending) {
            std::exception_ptr error = pending;
            pending = nullptr;
            std::rethrow_exception(error);
        }
        if (err != UC_ERR_OK)
            throw CoreStopped{std::string("core model: ") + uc_strerror(err), where(reg(UC_ARM64_REG_PC))};
        const bool restart = restart_wanted;
        if (restart) {
            restart_wanted = false;
            remove_translated_code(uc, kOcmBase, kOcmBase + kOcmSize);
        }
        if (const auto cause = debug_stop_cause(step)) {
            how = debug_stop(*cause);
            continue;
        }
        if (stall_stop_wanted)
            throw_stalled(reg(UC_ARM64_REG_PC));
        if (!restart)
            throw CoreStopped{"core model stopped for no reason", where(reg(UC_ARM64_REG_PC))};
    }
}

void ImageRunner::Core::stop_point(uint64_t address)
{
    if (stopping())
        return;
    // The core spins here for ever: it has stopped.
    const std::string reason = open_exceptions > 0 ? last_exception : "core stopped";
    fail(std::make_exception_ptr(CoreStopped{reason, where(address)}));
}

void ImageRunner::Core::reach(uint64_t address)
{
    if (std::find(reached.begin(), reached.end(), address) == reached.end())
        reached.push_back(address);
    if (std::find(stop_addresses.begin(), stop_addresses.end(), address) != stop_addresses.end() && !stopping())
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
    uc_emu_stop(uc);
}

void ImageRunner::Core::throw_stalled(uint64_t pc)
{
    std::lock_guard lock(stall_mutex);
    const ElfSymbol *symbol = image.code_symbol_at(pc);
    throw CoreStopped{stall_reason, "PC " + hex(pc) + (symbol ? " in " + readable_symbol_name(symbol->name) : "")};
}

void ImageRunner::Core::stop_point_hook(uc_engine *, uint64_t address, uint32_t, void *self)
{
    static_cast<Core *>(self)->stop_point(address);
}

void ImageRunner::Core::watch_hook(uc_engine *, uint64_t address, uint32_t, void *self)
{
    static_cast<Core *>(self)->reach(address);
}

} // namespace vboard::iss
