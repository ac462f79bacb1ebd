// How a run of the firmware ends: normally once the SC has read its last result, with the
// core stopped (assertion, abort, watchdog), or interrupted from outside (SIGINT, SIGTERM).
// Each unwinds the firmware's call stack at its next access.
#pragma once

#include <atomic>
#include <string>

namespace vboard {

// Thrown at the firmware's next access once the run is over.
struct Stop {};

// The signal that interrupts a run, as messages name it: "SIGINT", "SIGTERM", or "signal N".
std::string signal_name(int signal);

// Thrown where the core stops: a failed assertion, an exception handler, a data abort,
// the virtual-time watchdog, an interruption.
struct CoreStopped {
    std::string reason;
    std::string where;
    int signal = 0; // the signal that interrupted the run, if one did
};

class RunControl {
public:
    static constexpr const char *kInterrupted = "interrupted";

    // The run is over; the firmware's next access ends it.
    void finish() { finished_ = true; }
    bool finished() const { return finished_; }
    void check() const
    {
        if (finished_)
            throw Stop{};
        if (interrupt_signal_.load(std::memory_order_relaxed) != 0) [[unlikely]]
            throw_interrupted();
    }

    // From a signal handler or any thread: the run of this process stops at the firmware's
    // next access, as interrupted by `signal`. Lock-free, so safe in a handler.
    static void interrupt(int signal) { interrupt_signal_.store(signal, std::memory_order_relaxed); }

private:
    [[noreturn]] static void throw_interrupted();

    bool finished_ = false;
    static std::atomic<int> interrupt_signal_;
};

} // namespace vboard
