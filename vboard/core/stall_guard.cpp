// The no-progress guard's watching thread.
#include "stall_guard.h"

#include <algorithm>

namespace vboard {

// Runs a sampling thread that compares successive progress counts and calls stop once they have
// stood still for the stall time. With no stall time no thread starts, which the destructor
// recognises by the thread not being joinable.
StallGuard::StallGuard(double stall_s, Watch watch) : watch_(std::move(watch))
{
    if (stall_s <= 0)
        return;
    const auto stall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(stall_s));
    thread_ = std::thread([this, stall] { this->watch(stall); });
}

StallGuard::~StallGuard()
{
    if (!thread_.joinable())
        return;
    {
        // Set under the mutex so the wake-up cannot slip between the thread's test of ending_ and
        // its wait.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StallGuard::watch(std::chrono::nanoseconds stall)
{
    using Clock = std::chrono::steady_clock;
    // Ten samples per stall time, at most one a second.
    const auto period = std::min<std::chrono::nanoseconds>(stall / 10, std::chrono::seconds(1));
    uint64_t seen = watch_.progress();
    Clock::time_point since = Clock::now();
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, period, [this] { return ending_; })) {
        const uint64_t now_seen = watch_.progress();
        if (now_seen != seen) {
            seen = now_seen;
            since = Clock::now();
            continue;
        }
        // The start time is not reset after a stop, so the request repeats each period until
        // progress resumes.
        if (Clock::now() - since >= stall)
            watch_.stop();
    }
}

} // namespace vboard
