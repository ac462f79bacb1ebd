// Runs the firmware compiled into the virtual board so that another thread can abandon it
// wherever it spins. A loop that touches nothing the board sees never reaches the run
// control's stop, so abandon() signals the firmware's thread, whose handler jumps back out
// of the firmware. Nothing on the way is unwound: this is for the firmware alone, which
// holds no heap memory, no locks and no objects with destructors.
#pragma once

#include <functional>

namespace vboard::port {

// Runs `body` on this thread; true when it returned (an exception it throws passes
// through), false when it was abandoned. One at a time per process.
bool run_abandonable(const std::function<void()> &body);

// From any thread: ends the run_abandonable under way. Does nothing when none is.
void abandon_run();

} // namespace vboard::port
