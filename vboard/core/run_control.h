// How a run of the firmware ends: normally once the SC has read its last result, or with
// the core stopped (assertion, abort, watchdog). Both unwind the firmware's call stack.
#pragma once

#include <string>

namespace vboard {

// Thrown at the firmware's next access once the run is over.
struct Stop {};

// Thrown where the core stops: a failed assertion, an exception handler, a data abort,
// the virtual-time watchdog.
struct CoreStopped {
    std::string reason;
    std::string where;
};

class RunControl {
public:
    // The run is over; the firmware's next access ends it.
    void finish() { finished_ = true; }
    bool finished() const { return finished_; }
    void check() const
    {
        if (finished_)
            throw Stop{};
    }

private:
    bool finished_ = false;
};

} // namespace vboard
