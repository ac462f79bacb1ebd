// Activity noted by the models.
#include "core/activity_log.h"

#include <algorithm>

namespace vboard {

// Records waits and prompts as spans in one vector, which two maps index by track: last_ for
// finished spans that may still grow, open_ for the one begin left running. Entries are never
// removed, so the indices stay valid. Only spans stored with an end enter last_, which is why the
// end is read there without a check.
void ActivityLog::span(const std::string &track, const std::string &label, uint64_t start, std::optional<uint64_t> end)
{
    const uint64_t until = end.value_or(clock_.now());
    // The same kind of wait again, soon after the last: one longer wait.
    if (const auto last = last_.find(track); last != last_.end()) {
        Span &s = spans_[last->second];
        if (s.label == label && start <= *s.end + kJoinCounts) {
            s.end = std::max(*s.end, until);
            return;
        }
    }
    if (spans_.size() >= kMaxSpans)
        return;
    last_[track] = spans_.size();
    spans_.push_back(Span{track, label, start, until});
}

void ActivityLog::begin(const std::string &track, const std::string &label)
{
    // A track has at most one open span; the old one ends even if the limit below drops the new
    // one.
    end_open(track);
    if (spans_.size() >= kMaxSpans)
        return;
    open_[track] = spans_.size();
    spans_.push_back(Span{track, label, clock_.now(), std::nullopt});
}

void ActivityLog::end_open(const std::string &track)
{
    const auto it = open_.find(track);
    if (it == open_.end())
        return;
    spans_[it->second].end = clock_.now();
    open_.erase(it);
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
