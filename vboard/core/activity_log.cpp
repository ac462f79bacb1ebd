// Activity noted by the models.
#include "core/activity_log.h"

#include <algorithm>

namespace vboard {

void ActivityLog::span(const std::string &track, const std::string &label, uint64_t start, std::optional<uint64_t> end)
{
    const uint64_t until = end.value_or(clock_.now());
    // The same kind of wait again, soon after the last: one longer wait.
    for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
        if (it->track != track)
            continue;
        if (it->label == label && it->end && start <= *it->end + kJoinCounts) {
            it->end = std::max(*it->end, until);
            return;
        }
        break;
    }
    if (spans_.size() >= kMaxSpans)
        return;
    spans_.push_back(Span{track, label, start, until});
}

void ActivityLog::begin(const std::string &track, const std::string &label)
{
    end_open(track);
    if (spans_.size() < kMaxSpans)
        spans_.push_back(Span{track, label, clock_.now(), std::nullopt});
}

void ActivityLog::end_open(const std::string &track)
{
    for (Span &s : spans_) {
        if (s.track == track && !s.end)
            s.end = clock_.now();
    }
}

std::vector<ActivitySpan> ActivityLog::spans() const
{
    std::vector<ActivitySpan> out;
    out.reserve(spans_.size());
    for (const Span &s : spans_) {
        out.push_back(ActivitySpan{s.track, s.label, VirtualClock::seconds_from_counts(s.start),
                                   VirtualClock::seconds_from_counts(s.end.value_or(clock_.now()))});
    }
    return out;
}

} // namespace vboard
