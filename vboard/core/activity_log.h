// What the models and the operator note on a run's timeline, beside the firmware's own
// record: an operator's prompt and answer, a long device wait (the flash busy, the console
// UART's FIFO full while it drains at its baud). Spans of one track and label that follow
// each other within kJoinCounts merge into one, so a thousand page programs or a million
// console bytes make one span, not a million.
#pragma once

#include "core/clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct ActivitySpan {
    std::string track; // "operator", "flash", "console"
    std::string label;
    double start_s = 0;
    double end_s = 0;
};

class ActivityLog {
public:
    static constexpr uint64_t kJoinCounts = kCounterHz / 1000; // 1 ms
    static constexpr size_t kMaxSpans = 100000;

    explicit ActivityLog(const VirtualClock &clock) : clock_(clock) {}

    // A span that ended now (or ends at `end`, counts from power-on).
    void span(const std::string &track, const std::string &label, uint64_t start, std::optional<uint64_t> end = {});
    // A span that starts now and lasts until `end_open` is called for its track, or the
    // run ends.
    void begin(const std::string &track, const std::string &label);
    void end_open(const std::string &track);

    // Every span, those still open ending now.
    std::vector<ActivitySpan> spans() const;

private:
    struct Span {
        std::string track;
        std::string label;
        uint64_t start = 0;
        std::optional<uint64_t> end; // none while open
    };
    const VirtualClock &clock_;
    std::vector<Span> spans_;
    std::map<std::string, size_t> open_; // the open span of a track, by index
    std::map<std::string, size_t> last_; // the last span() of a track, by index
};

} // namespace vboard
