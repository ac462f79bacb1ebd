// The interruption of a run.
#include "run_control.h"

#include <csignal>

namespace vboard {

// Holds the pending interrupt signal for the whole process, 0 meaning none; RunControl::check
// polls it, and throw_interrupted turns it into a CoreStopped carrying both name and number.
std::atomic<int> RunControl::interrupt_signal_ = 0;

std::string signal_name(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal " + std::to_string(signal);
    }
}

void RunControl::throw_interrupted()
{
    const int signal = interrupt_signal_.load(std::memory_order_relaxed);
    throw CoreStopped{kInterrupted, "by " + signal_name(signal), signal};
}

} // namespace vboard
