// The interruption of a run.
#include "run_control.h"

#include <csignal>

namespace vboard {

std::atomic<int> RunControl::interrupt_signal_ = 0;

void RunControl::throw_interrupted()
{
    const int signal = interrupt_signal_.load(std::memory_order_relaxed);
    const char *name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : nullptr;
    const std::string by = name ? name : "signal " + std::to_string(signal);
    throw CoreStopped{kInterrupted, "by " + by, signal};
}

} // namespace vboard
