// Watches a run for a core that spins without progress: for a number of wall seconds no
// virtual time has moved and no access has reached the bus (memory models included, so a
// long memory test is progress). Such a core would hang the run in wall time for ever.
//
// The core runs on the caller's thread; the guard samples a progress count from a thread
// of its own, ten times per stall time (at most once a second). Once the whole stall time
// has passed without a change, it calls `stop`, and again every period until the guard is
// gone, as a request to stop may come while the core cannot take it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vboard {

class StallGuard {
public:
    struct Watch {
        std::function<uint64_t()> progress; // called from the guard's thread
        std::function<void()> stop;
    };

    // A stall time of 0 or less watches nothing.
    StallGuard(double stall_s, Watch watch);
    ~StallGuard();
    StallGuard(const StallGuard &) = delete;
    StallGuard &operator=(const StallGuard &) = delete;

private:
    void watch(std::chrono::nanoseconds stall);

    Watch watch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace vboard
