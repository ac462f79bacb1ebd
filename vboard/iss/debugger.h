// What a debugger attached to the core model sees and does: the core's registers and
// plain memory while it stands still, breakpoints, and how the core goes on. The core
// model knows nothing of any debug protocol; vboard/gdb speaks GDB's on top of this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vboard::iss {

// The core's registers as a debugger of an EL3 core sees them.
struct CoreRegisters {
    std::array<uint64_t, 31> x{};
    uint64_t sp = 0;
    uint64_t pc = 0;
    uint32_t cpsr = 0;                          // PSTATE as SPSR_EL3 would hold it
    std::array<std::array<uint8_t, 16>, 32> v{}; // the SIMD and floating-point registers, little-endian
    uint32_t fpsr = 0;
    uint32_t fpcr = 0;
};

// The core while it stands still. Virtual time stands still with it: nothing here
// reaches a device model.
class DebugAccess {
public:
    virtual ~DebugAccess() = default;
    virtual CoreRegisters registers() const = 0;
    virtual void set_registers(const CoreRegisters &registers) = 0;
    // Plain memory only (OCM and DDR): every other address is a device region, where a
    // read of a FIFO or a status register would change the board, so it is refused
    // (nullopt, false) as a whole.
    virtual std::optional<std::vector<uint8_t>> read_memory(uint64_t address, size_t size) const = 0;
    virtual bool write_memory(uint64_t address, const std::vector<uint8_t> &bytes) = 0;
    // The core stops before it runs the instruction at `address`. No instruction word
    // changes (a software breakpoint is kept the same way), so reads show the image's
    // own code. False when `address` is not in memory the core can run from.
    virtual bool insert_breakpoint(uint64_t address) = 0;
    virtual void remove_breakpoint(uint64_t address) = 0;
};

class Debugger {
public:
    // Halted: the core stopped for good (a data abort, a failed assertion, the watchdog);
    // it may be looked at, as a board's core sitting in its handler, but runs no more.
    enum class StopCause { Reset, Breakpoint, Step, Interrupt, Halted };
    enum class Resume { Continue, Step, Kill };

    virtual ~Debugger() = default;
    // The core stands still until this returns how it goes on. The first call, with
    // StopCause::Reset, comes before the first instruction.
    virtual Resume stopped(StopCause cause, DebugAccess &core) = 0;
    // The core runs from now until the next stopped(). `interrupt`, callable from any
    // thread, stops it at the next instruction boundary (StopCause::Interrupt); calls
    // while it does not run are harmless.
    virtual void running(const std::function<void()> &interrupt) = 0;
    // The run is over and the core will not run again: `stop_reason` is empty when the
    // run ended normally, else why and where the core stopped; the debugger may then show
    // the core where it stopped (StopCause::Halted) before it lets the run end.
    virtual void ended(const std::optional<std::string> &stop_reason) = 0;
};

} // namespace vboard::iss
